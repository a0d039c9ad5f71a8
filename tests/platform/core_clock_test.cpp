// The machine's clock: retraces and mouse ticks at their times, the retrace status bit, the
// halt that jumps to the next event, the host's hooks, power-off and the running of a program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/face/cpu.h"
#include "support/machine_fixture.h"

namespace {

void advance_to(double t) { machine_advance(t - machine_now()); }

class RetraceRate : public ::testing::TestWithParam<double> {};

TEST_P(RetraceRate, RetraceKFallsAtKOverTheRate) {
  MachineConfig config = quiet_config();
  config.refresh_hz = GetParam();
  machine_reset(config);
  for (uint64_t k : {1u, 10u, 100u}) {
    double at = static_cast<double>(k) / GetParam();
    advance_to(at - 1e-6);
    EXPECT_EQ(machine_retraces(), k - 1);
    EXPECT_NEAR(machine_retrace_time(k), at, 1e-9);
    advance_to(at + 1e-6);
    EXPECT_EQ(machine_retraces(), k);
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, RetraceRate, ::testing::Values(56.42, 60.0, 70.0));

TEST_F(MachineTest, RetraceStatusBitLastsTheBlankingTime) {
  const double first = 1.0 / 56.42;
  struct Probe {
    double after;
    bool set;
  };
  const Probe probes[] = {{-0.0005, false}, {0.0001, true}, {0.0012, true}, {0.0025, false}};
  for (const Probe& p : probes) {
    advance_to(first + p.after);
    EXPECT_EQ((inp(0xA0) & 0x20) != 0, p.set) << p.after;
    EXPECT_EQ((inp(0x60) & 0x20) != 0, p.set) << p.after;
  }
}

TEST_F(MachineTest, PollingTheStatusSeesTheRetraceBegin) {
  while (!(inp(0xA0) & 0x20)) {
  }
  EXPECT_EQ(machine_retraces(), 1u);
  EXPECT_GE(machine_now(), 1.0 / 56.42);
  EXPECT_LT(machine_now(), 1.0 / 56.42 + 0.0001);
}

TEST_F(MachineTest, IdleJumpsToEachNextEvent) {
  const double expected[] = {1 / 120.0, 2 / 120.0, 1 / 56.42, 3 / 120.0, 4 / 120.0, 2 / 56.42};
  disable();  // idles all the same
  for (double t : expected) {
    cpu_idle();
    EXPECT_NEAR(machine_now(), t, 2e-6);
  }
}

struct RecordingHooks : HostHooks {
  std::vector<uint64_t> retraces;
  std::vector<double> times;
  std::vector<double> waits;
  uint64_t off_at = 0;
  void on_retrace(uint64_t k) override {
    retraces.push_back(k);
    times.push_back(machine_now());
    if (k == off_at) machine_power_off();
  }
  void wait_until(double t) override {
    waits.push_back(t);
    std::this_thread::sleep_for(std::chrono::duration<double>(t - machine_now()));
  }
};

TEST_F(MachineTest, RetraceHookSeesEachRetraceInOrder) {
  RecordingHooks hooks;
  machine_set_hooks(&hooks);
  machine_advance(3.5 / 56.42);
  ASSERT_EQ(hooks.retraces, (std::vector<uint64_t>{1, 2, 3}));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(hooks.times[i], (i + 1) / 56.42, 1e-9);
  machine_set_hooks(nullptr);
}

// The host's hook of every mouse tick runs right before the interface raises its interrupt,
// so the handler that runs next latches what the host gave there.
struct TickHooks : HostHooks {
  std::vector<uint64_t> ticks;
  std::vector<uint64_t> ticks_before_retrace;  // ticks seen when each retrace came
  std::vector<int8_t> latched;  // what the interrupt handler found
  void on_retrace(uint64_t) override { ticks_before_retrace.push_back(ticks.size()); }
  void on_mouse_tick(uint64_t j) override {
    ticks.push_back(j);
    mouse_move(int(j), 0);
  }
};
TickHooks* tick_hooks;

void latching_handler() {
  outp(0x7FDD, 0x90);  // latch, X, low nibble
  uint8_t low = inp(0x7FD9) & 0x0F;
  outp(0x7FDD, 0xB0);
  uint8_t high = inp(0x7FD9) & 0x0F;
  tick_hooks->latched.push_back(int8_t((high << 4) | low));
  outp(0x7FDD, 0x10);
  outp(0x08, 0x20);
  outp(0x00, 0x20);
  outp(0x7FDF, 0x08);  // the interface's interrupt on again
}

TEST_F(MachineTest, TheMouseTickHookGivesWhatTheNextInterruptLatches) {
  TickHooks hooks;
  tick_hooks = &hooks;
  dos_setvect(0x15, latching_handler);
  outp(0x0A, inp(0x0A) & 0xDF);  // the mouse's line open
  outp(0x7FDF, 0x08);             // the interface's interrupt on
  machine_set_hooks(&hooks);
  machine_advance(6.5 / 56.42);
  machine_set_hooks(nullptr);
  ASSERT_GE(hooks.ticks.size(), 13u);
  for (size_t i = 0; i < hooks.ticks.size(); ++i) {
    EXPECT_EQ(hooks.ticks[i], i + 1);
    ASSERT_LT(i, hooks.latched.size());
    EXPECT_EQ(hooks.latched[i], int8_t(i + 1)) << "tick " << i + 1;
  }
  for (size_t k = 1; k <= hooks.ticks_before_retrace.size(); ++k) {
    EXPECT_EQ(machine_mouse_ticks_before(k), hooks.ticks_before_retrace[k - 1]) << "retrace " << k;
  }
  EXPECT_EQ(machine_mouse_ticks(), hooks.ticks.size());
}

TEST(MouseTicksBefore, CountsTheTicksThatComeBeforeARetrace) {
  struct Case {
    double refresh_hz;
    uint64_t retrace, ticks;
  };
  // At 60 Hz retrace k and tick 2k fall at the same moment; the retrace comes first.
  const Case cases[] = {{56.42, 0, 0}, {56.42, 1, 2},   {56.42, 2, 4},     {56.42, 3, 6},
                        {56.42, 5, 10}, {60, 1, 1},     {60, 30, 59},      {500, 1, 0},
                        {500, 5, 1},    {56.42, 2821, 5999}, {56.42, 100000, 212690}};
  for (const Case& c : cases) {
    MachineConfig config = quiet_config();
    config.refresh_hz = c.refresh_hz;
    machine_reset(config);
    EXPECT_EQ(machine_mouse_ticks_before(c.retrace), c.ticks) << c.refresh_hz << " " << c.retrace;
  }
}

TEST(SteadyClock, IdleWaitsThroughTheHostUntilTheNextEvent) {
  MachineConfig config = quiet_config();
  config.virtual_time = false;
  machine_reset(config);
  RecordingHooks hooks;
  machine_set_hooks(&hooks);
  auto start = std::chrono::steady_clock::now();
  cpu_idle();
  ASSERT_EQ(hooks.waits.size(), 1u);
  EXPECT_NEAR(hooks.waits[0], 1 / 120.0, 1e-9);
  EXPECT_NEAR(machine_now(), 1 / 120.0, 1e-9);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(8000));
  machine_reset(quiet_config());
}

// A program that works and halts by turns, noting at each retrace how much work it had
// done: on the steady clock it sees the retraces at the same points of its work as on the
// virtual clock, however late the host is.
std::vector<uint64_t> work_at_retraces;
int work_and_halt(int, char**) {
  uint64_t seen = 0;
  for (int round = 0;; ++round) {
    for (int i = 0; i < 3000; ++i) outp(0x7C, 0);  // a few milliseconds of work
    cpu_idle();
    if (machine_retraces() != seen) {
      seen = machine_retraces();
      work_at_retraces.push_back(machine_safe_points());
    }
  }
}

struct StallingHooks : HostHooks {
  uint64_t stall_at = 0;  // retrace at which the host stops for a while
  std::chrono::milliseconds stall{0};
  void on_retrace(uint64_t k) override {
    if (k == stall_at) std::this_thread::sleep_for(stall);
    if (k == 12) machine_power_off();
  }
  void wait_until(double t) override {
    std::this_thread::sleep_until(machine_wall_origin() +
                                  std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::duration<double>(t)));
  }
};

std::vector<uint64_t> work_seen(bool virtual_time, uint64_t stall_at,
                                std::chrono::milliseconds stall) {
  MachineConfig config = quiet_config();
  config.virtual_time = virtual_time;
  machine_reset(config);
  StallingHooks hooks;
  hooks.stall_at = stall_at;
  hooks.stall = stall;
  machine_set_hooks(&hooks);
  work_at_retraces.clear();
  EXPECT_EQ(machine_run(work_and_halt, 0, nullptr), MACHINE_OFF);
  machine_set_hooks(nullptr);
  return work_at_retraces;
}

TEST(SteadyClock, RunsTheProgramAsTheVirtualClockDoesWhateverTheHostsDelays) {
  std::vector<uint64_t> virtual_run = work_seen(true, 0, std::chrono::milliseconds(0));
  ASSERT_GE(virtual_run.size(), 10u);
  EXPECT_EQ(work_seen(false, 0, std::chrono::milliseconds(0)), virtual_run);
  EXPECT_EQ(work_seen(false, 3, std::chrono::milliseconds(40)), virtual_run);   // caught up
  EXPECT_EQ(work_seen(false, 3, std::chrono::milliseconds(250)), virtual_run);  // let go
}

TEST(SteadyClock, WorkNeverRunsFarAheadOfTheWallAndLostTimeIsLetGo) {
  MachineConfig config = quiet_config();
  config.virtual_time = false;
  machine_reset(config);
  cpu_idle();  // the program's first wait: from here on its work is held to the wall
  auto origin = machine_wall_origin();
  // 30 ms of the machine's work in port reads, far less of the host's: the machine is never
  // more than a few milliseconds ahead of the wall. (A host that was held up meanwhile may
  // find the machine behind instead, and let it catch up: behind is no fault.)
  for (int i = 0; i < 30000; ++i) inp(0x7C);
  const auto ahead = std::chrono::duration<double>(machine_now()) -
                     (std::chrono::steady_clock::now() - machine_wall_origin());
  EXPECT_LT(ahead, std::chrono::milliseconds(6));
  EXPECT_EQ(machine_wall_origin(), origin);
  // A host that stops for half a second: the machine does not hurry through that time.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  cpu_idle();
  EXPECT_GE(machine_wall_origin() - origin, std::chrono::milliseconds(350));
  machine_reset(quiet_config());
}

// A host that notes where it is asked to wait and what the machine allows there: it asks for
// a wait point at every retrace, as the page does when it owes the browser a turn.
struct WaitRuleHooks : HostHooks {
  std::vector<bool> may_wait_at_retraces;
  int waits = 0;
  int waits_forbidden = 0;  // waits asked for where the machine may not wait
  int wait_points = 0;
  int wait_points_forbidden = 0;
  void on_retrace(uint64_t) override {
    may_wait_at_retraces.push_back(machine_may_wait());
    machine_ask_wait_point();
  }
  void on_wait_point() override {
    ++wait_points;
    if (!machine_may_wait()) ++wait_points_forbidden;
  }
  void wait_until(double t) override {
    ++waits;
    if (!machine_may_wait()) ++waits_forbidden;
    std::this_thread::sleep_until(
        machine_wall_origin() +
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(t)));
  }
};

// A port write is a safe point at which nobody waits: the clock does not hold it to the wall,
// its hooks may not wait and the wait they ask for comes at the next read. Its time moves and
// its retraces come all the same.
TEST(SteadyClock, PortWritesRunThroughAndTheWaitComesAtTheNextRead) {
  MachineConfig config = quiet_config();
  config.virtual_time = false;
  machine_reset(config);
  WaitRuleHooks hooks;
  machine_set_hooks(&hooks);
  cpu_idle();  // held to the wall from here
  hooks = WaitRuleHooks{};
  const uint64_t retraces = machine_retraces();
  for (int i = 0; i < 100000; ++i) outp(0x7C, 0);  // 100 ms of the machine's work
  ASSERT_GE(machine_retraces() - retraces, 5u);
  EXPECT_EQ(hooks.may_wait_at_retraces, std::vector<bool>(machine_retraces() - retraces, false));
  EXPECT_EQ(hooks.waits, 0);
  EXPECT_EQ(hooks.wait_points, 0);
  const auto ahead = std::chrono::duration<double>(machine_now()) -
                     (std::chrono::steady_clock::now() - machine_wall_origin());
  EXPECT_GT(ahead, std::chrono::milliseconds(40)) << "writes held to the wall";
  inp(0x7C);
  EXPECT_EQ(hooks.wait_points, 1);
  for (int i = 0; i < 64; ++i) inp(0x7C);
  EXPECT_GE(hooks.waits, 1) << "reads not held to the wall";
  EXPECT_EQ(hooks.waits_forbidden, 0);
  EXPECT_EQ(hooks.wait_points_forbidden, 0);
  machine_set_hooks(nullptr);
  machine_reset(quiet_config());
}

// An interrupt handler that runs at a port write's safe point is inside it: its own reads and
// halts do not wait either, and the wait asked for there comes after the write.
int handler_calls;
std::vector<bool> handler_may_wait;
void reading_vsync_handler() {
  ++handler_calls;
  handler_may_wait.push_back(machine_may_wait());
  for (int i = 0; i < 200; ++i) inp(0xA0);
  cpu_idle();
  outp(0x00, 0x20);
  outp(0x64, 1);
}

TEST(SteadyClock, AHandlerAtAPortWriteWaitsNeitherInItsReadsNorItsHalts) {
  MachineConfig config = quiet_config();
  config.virtual_time = false;
  machine_reset(config);
  WaitRuleHooks hooks;
  machine_set_hooks(&hooks);
  handler_calls = 0;
  handler_may_wait.clear();
  dos_setvect(0x0A, reading_vsync_handler);
  outp(0x02, inp(0x02) & 0xFB);
  outp(0x64, 1);
  enable();
  cpu_idle();  // held to the wall from here
  hooks = WaitRuleHooks{};
  handler_calls = 0;
  handler_may_wait.clear();
  for (int i = 0; i < 60000; ++i) outp(0x7C, 0);
  EXPECT_GE(handler_calls, 3);
  EXPECT_EQ(handler_may_wait, std::vector<bool>(handler_calls, false));
  EXPECT_EQ(hooks.waits, 0);
  EXPECT_EQ(hooks.wait_points, 0);
  machine_set_hooks(nullptr);
  machine_reset(quiet_config());
}

// The start-up, the program's work before it first waits, runs as fast as the host can: the
// clock never sleeps for the wall in it. At the first wait the wall is set to the machine's
// time, so the next retrace comes a retrace later, not after the start-up's time again.
TEST(SteadyClock, TheStartUpRunsUnheldAndItsFirstWaitSetsTheWallToTheMachinesTime) {
  MachineConfig config = quiet_config();
  config.virtual_time = false;
  machine_reset(config);
  RecordingHooks hooks;
  machine_set_hooks(&hooks);
  for (int i = 0; i < 200000; ++i) outp(0x7C, 0);  // 200 ms of the machine's work
  EXPECT_TRUE(hooks.waits.empty()) << hooks.waits.size() << " waits for the wall";
  cpu_idle();
  const auto lead = std::chrono::steady_clock::now() - machine_wall_origin() -
                    std::chrono::duration<double>(machine_now());
  EXPECT_LT(std::chrono::abs(lead), std::chrono::milliseconds(50));
  machine_set_hooks(nullptr);
  machine_reset(quiet_config());
}

int idle_forever(int, char**) {
  for (;;) cpu_idle();
}

TEST_F(MachineTest, PowerOffEndsTheProgramAtItsNextSafePoint) {
  RecordingHooks hooks;
  hooks.off_at = 3;
  machine_set_hooks(&hooks);
  EXPECT_EQ(machine_run(idle_forever, 0, nullptr), MACHINE_OFF);
  EXPECT_EQ(machine_retraces(), 3u);
  EXPECT_TRUE(machine_is_off());
  EXPECT_EQ(machine_run(idle_forever, 0, nullptr), MACHINE_OFF);
}

int check_arguments(int argc, char** argv) {
  if (argc != 3 || argv[3] != nullptr) return 90;
  if (std::strcmp(argv[0], "A:\\TALMORIX.EXE") != 0) return 91;
  if (std::strcmp(argv[1], "15") != 0 || std::strcmp(argv[2], "x") != 0) return 92;
  argv[1][0] = '2';  // the program's own buffers
  return 7;
}

TEST_F(MachineTest, RunPassesTheProgramPathAndArgumentsAndReturnsTheResult) {
  const char* args[] = {"15", "x"};
  EXPECT_EQ(machine_run(check_arguments, 2, args), 7);
  EXPECT_STREQ(args[0], "15");
}

}  // namespace
