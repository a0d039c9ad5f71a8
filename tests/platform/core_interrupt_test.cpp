// Interrupts from the controllers to the handlers in the vector table: masks, the interrupt
// flag, lines in service, the one-shot vertical sync, the slave behind IR7, and STOP and
// Ctrl-C.
#include <gtest/gtest.h>

#include "platform/face/cpu.h"
#include "support/machine_fixture.h"

namespace {

// Drives the emulated interrupt controllers through port writes and counts how often the hooked
// handlers run. A test hooks a vector, clears the line's mask bit and starts the source;
// machine_advance then moves machine time, and a port read gives a held request its chance to run.
// The handlers report through file-level variables, and each test that counts sets calls to zero
// before its source can fire. STOP and Ctrl-C take a separate path that ignores the interrupt
// flag.
constexpr double FRAME = 1.0 / 56.42;

int calls;
bool flag_inside;

void vsync_rearm_and_end() {
  ++calls;
  flag_inside = pc98().interrupts_enabled;
  outp(0x00, 0x20);
  outp(0x64, 1);
}
void vsync_end_only() {
  ++calls;
  outp(0x00, 0x20);
}
void vsync_rearm_only() {
  ++calls;
  outp(0x64, 1);
}

void open_vsync(InterruptHandler handler) {
  calls = 0;
  // Vector 0x0A is IR2 of the master (8 + 2), and 0xFB clears that line's mask bit, bit 2.
  dos_setvect(0x0A, handler);
  outp(0x02, inp(0x02) & 0xFB);
  outp(0x64, 1);
}

// Three retraces under a condition that may hold the interrupt back, then the condition is
// lifted and the request that waited runs at the next safe point.
struct HoldCase {
  const char* name;
  bool masked;
  bool disabled;
  InterruptHandler handler;
  int calls_in_three_retraces;
};

const HoldCase HoldCases[] = {
    {"open", false, false, vsync_rearm_and_end, 3},
    {"masked", true, false, vsync_rearm_and_end, 0},
    {"disabled", false, true, vsync_rearm_and_end, 0},
    {"left_in_service", false, false, vsync_rearm_only, 1},
};

class InterruptHold : public MachineTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(InterruptHold, WaitsUntilTheLineMayRun) {
  const HoldCase& c = GetParam();
  open_vsync(c.handler);
  if (c.masked) outp(0x02, inp(0x02) | 0x04);
  if (c.disabled) disable();
  machine_advance(3.5 * FRAME);
  EXPECT_EQ(calls, c.calls_in_three_retraces);

  int before = calls;
  if (c.masked) outp(0x02, inp(0x02) & 0xFB);
  if (c.disabled) enable();
  if (c.handler == vsync_rearm_only) outp(0x00, 0x20);
  inp(0x02);  // a safe point
  // In left_in_service the first call re-arms, a later retrace leaves one request, and the end of
  // interrupt above frees it: 1 + 1 = 2. The open row has nothing waiting, so its count stays at
  // 3.
  EXPECT_EQ(calls, before + (c.calls_in_three_retraces == 3 ? 0 : 1));
}

INSTANTIATE_TEST_SUITE_P(Conditions, InterruptHold, ::testing::ValuesIn(HoldCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MachineTest, VsyncFiresOncePerArming) {
  open_vsync(vsync_end_only);
  machine_advance(5.5 * FRAME);
  EXPECT_EQ(calls, 1);
  outp(0x64, 0);
  machine_advance(2 * FRAME);
  EXPECT_EQ(calls, 2);
}

TEST_F(MachineTest, HandlerRunsWithTheFlagClearAndIretRestoresIt) {
  open_vsync(vsync_rearm_and_end);
  flag_inside = true;
  machine_advance(1.5 * FRAME);
  ASSERT_EQ(calls, 1);
  EXPECT_FALSE(flag_inside);
  EXPECT_TRUE(pc98().interrupts_enabled);
}

uint8_t slave_isr_inside, master_isr_inside;

// 0x0B selects the in-service register for the reads that follow on that port. The slave is ended
// first, and the master only once the slave has nothing left in service.
void mouse_like_handler() {
  ++calls;
  outp(0x08, 0x0B);
  slave_isr_inside = inp(0x08);
  outp(0x00, 0x0B);
  master_isr_inside = inp(0x00);
  outp(0x08, 0x20);
  if (inp(0x08) == 0) outp(0x00, 0x20);
}

TEST_F(MachineTest, SlaveLineRunsThroughMasterIr7) {
  calls = 0;
  dos_setvect(0x15, mouse_like_handler);
  outp(0x7FDF, 0x08);  // interface interrupt on
  outp(0x0A, inp(0x0A) & 0xDF);
  machine_advance(1.5 / 120);
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(slave_isr_inside, 0x20);
  EXPECT_EQ(master_isr_inside, 0x80);
  EXPECT_EQ(pc98().slave.in_service, 0);
  EXPECT_EQ(pc98().master.in_service, 0);
}

// No vector is hooked here, so the default handlers must send the ends of interrupt.
TEST_F(MachineTest, UnhookedLinesAreEndedSoNothingWedges) {
  outp(0x02, inp(0x02) & 0xFB);
  outp(0x64, 1);
  outp(0x7FDF, 0x08);
  outp(0x0A, inp(0x0A) & 0xDF);
  machine_advance(3 * FRAME);
  EXPECT_EQ(pc98().master.in_service, 0);
  EXPECT_EQ(pc98().slave.in_service, 0);
  EXPECT_EQ(pc98().slave.requests, 0);
}

TEST_F(MachineTest, PowerOnMasksAreAsDosLeavesThem) {
  EXPECT_TRUE(inp(0x02) & 0x04);
  EXPECT_FALSE(inp(0x02) & 0x80);
  EXPECT_TRUE(inp(0x0A) & 0x20);
}

void count_only() { ++calls; }

struct BreakCase {
  const char* name;
  void (*press)();
  int intno;
};

const BreakCase BreakCases[] = {{"stop", key_stop, 0x06}, {"ctrl_c", key_ctrl_c, 0x23}};

class BreakKey : public MachineTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BreakKey, RunsItsVectorEvenWithInterruptsDisabled) {
  calls = 0;
  dos_setvect(GetParam().intno, count_only);
  disable();
  GetParam().press();
  EXPECT_EQ(calls, 0);
  inp(0x02);
  EXPECT_EQ(calls, 1);
  // The first read used up the key press, so a second one runs nothing.
  inp(0x02);
  EXPECT_EQ(calls, 1);
}

void (*program_press)();

// Has no return of its own, so machine_run can come back only through the break.
int press_then_spin(int, char**) {
  disable();
  program_press();
  for (;;) cpu_idle();
}

TEST_P(BreakKey, DefaultHandlerEndsTheProgram) {
  program_press = GetParam().press;
  EXPECT_EQ(machine_run(press_then_spin, 0, nullptr), ENDED_BY_BREAK);
}

INSTANTIATE_TEST_SUITE_P(Keys, BreakKey, ::testing::ValuesIn(BreakCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
