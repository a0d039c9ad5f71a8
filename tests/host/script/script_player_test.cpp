// The script's commands reach the machine on the retrace they are due: a small program
// idles and notes what it sees of the machine at each retrace.
#include "host/script/script_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/input/key_codes.h"
#include "platform/face/cpu.h"
#include "support/machine_fixture.h"

namespace {

// A snapshot copied by value, so that later retraces cannot change what a check reads. The two
// counters at the end are running totals since the start of the run: a check on retrace 2 also
// sees a stop that came earlier.
struct Seen {
  uint64_t retrace;
  int pending_x, pending_y;
  bool left, right;
  std::string typed;  // the keyboard buffer, oldest first
  uint8_t matrix[16];
  int stops, ctrl_cs;
};

// Globals because the program goes to machine_run() as a plain function and the handlers take no
// arguments, so neither can carry state of its own. play() empties them before each run, and a
// pointer from at() is good until then.
std::vector<Seen> seen;
int stops, ctrl_cs;

void on_stop() { ++stops; }
void on_ctrl_c() { ++ctrl_cs; }

// The braces fill Seen by position, so this list and the fields of Seen have to keep the same
// order.
Seen look() {
  const Pc98State& m = pc98();
  Seen s{machine_retraces(), m.mouse.pending_x, m.mouse.pending_y, m.mouse.left, m.mouse.right,
         "", {}, stops, ctrl_cs};
  // The buffer is a ring of 16 places: with head 14 and count 3 the characters come from places
  // 14, 15 and 0.
  for (int i = 0; i < m.keyboard.count; ++i) s.typed += char(m.keyboard.buffer[(m.keyboard.head + i) % 16]);
  for (int g = 0; g < 16; ++g) s.matrix[g] = m.keyboard.matrix[g];
  return s;
}

// Sees the machine once at start and again after every retrace, until it is switched off.
int observer(int, char**) {
  // The loop compares with seen.back(), which needs an entry to exist. The player's power_on() has
  // run by now, so commands due at retrace 0 already show in this first one.
  seen.push_back(look());
  dos_setvect(0x06, on_stop);
  dos_setvect(0x23, on_ctrl_c);
  // The program does not return by itself. The run ends when the player switches the machine off,
  // and machine_run() then gives MACHINE_OFF.
  for (;;) {
    uint64_t last = seen.back().retrace;
    cpu_idle();
    // An idle that ends with the count unchanged adds nothing, so a retrace gets one entry at
    // most.
    if (machine_retraces() != last) seen.push_back(look());
  }
}

struct Played {
  int status;
  uint64_t retraces_at_end;
  std::vector<std::string> shots;  // "NAME@retrace"
};

// Runs a script against observer() on a freshly reset machine; what the program saw is left in
// seen. A script that does not parse is reported with EXPECT, because ASSERT returns without a
// value and cannot be used in a function that has to return one.
Played play(const std::string& text) {
  machine_reset(quiet_config());
  seen.clear();
  stops = ctrl_cs = 0;
  Script script;
  std::string error;
  EXPECT_TRUE(parse_script(text, script, error)) << error;
  Played played{};
  // The last argument makes the player switch the machine off once the script is used up; with
  // false, observer() would idle for ever. The shot function notes the retrace count at the moment
  // it is called, which is how the timing of a shot gets checked.
  ScriptPlayer player(
      script,
      [&played](const std::string& name) {
        played.shots.push_back(name + "@" + std::to_string(machine_retraces()));
      },
      true);
  machine_set_hooks(&player);
  // Carries out what is due at retrace 0 before the program starts, so a shot on the first line is
  // logged as NAME@0.
  player.power_on();
  played.status = machine_run(observer, 0, nullptr);
  played.retraces_at_end = machine_retraces();
  // The player is local, so the machine must let go of it before this function returns.
  machine_set_hooks(nullptr);
  return played;
}

// Null if the program did not get to run after that retrace. This is so for the retrace a script
// ends on, which is why the scripts in the table wait on past the last retrace they check.
const Seen* at(uint64_t retrace) {
  for (const Seen& s : seen) {
    if (s.retrace == retrace) return &s;
  }
  return nullptr;
}

// KEY_A is 0x1D, or 29: 29 >> 3 is 3 and 29 & 7 is 5, so it is bit 5 of matrix[3].
bool held(const Seen& s, uint8_t code) { return (s.matrix[code >> 3] >> (code & 7)) & 1; }

// A failed check prints its kind as a number, counted from 0 in this order: "check 6" is key_held.
enum class What { pending_x, pending_y, left, right, typed_count, last_typed, key_held, stops,
                  ctrl_cs };

struct Expect {
  uint64_t retrace;
  What what;
  int value;
  uint8_t code = 0;  // key_held: which key
};

struct Case {
  const char* name;
  const char* script;
  std::vector<Expect> expects;
};

// Brings each kind of check down to one int, so that a row needs a single expected value; a flag
// becomes 0 or 1.
int value_of(const Seen& s, const Expect& e) {
  switch (e.what) {
    case What::pending_x: return s.pending_x;
    case What::pending_y: return s.pending_y;
    case What::left: return s.left;
    case What::right: return s.right;
    case What::typed_count: return int(s.typed.size());
    // An empty buffer gives -1, which no character can equal: the cast to uint8_t keeps characters
    // in 0 to 255 even where char is signed.
    case What::last_typed: return s.typed.empty() ? -1 : uint8_t(s.typed.back());
    case What::key_held: return held(s, e.code);
    case What::stops: return s.stops;
    case What::ctrl_cs: return s.ctrl_cs;
  }
  return -1;
}

class ScriptTiming : public ::testing::TestWithParam<Case> {};

TEST_P(ScriptTiming, EachCommandActsOnItsRetrace) {
  Played played = play(GetParam().script);
  EXPECT_EQ(played.status, MACHINE_OFF);
  for (const Expect& e : GetParam().expects) {
    const Seen* s = at(e.retrace);
    // Ends the test here, as the next line would read through a null pointer.
    ASSERT_NE(s, nullptr) << "the program never saw retrace " << e.retrace;
    EXPECT_EQ(value_of(*s, e), e.value) << "at retrace " << e.retrace << ", check "
                                        << int(e.what);
  }
}

constexpr uint8_t KEY_A = 0x1D;
constexpr uint8_t KEY_X = 0x2A;

// The waits before a command add up to the retrace it acts on. In ClickIsDownForFourRetraces the
// click is at 2, so the button is down from 2 to 5 and up at 6. In
// DownAfterAClickKeepsTheButtonDown the click at 0 would let go at 4, but the down at 2 cancels
// that release. In KeyStruckAgainStaysHeld the key struck at 0 would come up at 2, is struck again
// there and stays down until 4. Holding ESC types one character, and freeing it types none.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptTiming,
    ::testing::Values(
        // Nothing latches the counts here: the interface keeps them all. A move's counts are
        // there by the time its next command takes effect (the shot).
        Case{"MoveAtPowerOn",
             "move 5 -3\nwait 1\nshot after\nwait 1",
             {{0, What::pending_x, 0}, {1, What::pending_x, 5}, {1, What::pending_y, -3}}},
        Case{"MoveAfterWait",
             "wait 3\nmove 10 0\nwait 1\nshot after\nwait 1",
             {{3, What::pending_x, 0}, {4, What::pending_x, 10}}},
        Case{"WaitsAddUp",
             "wait 2\nwait 3\nmove 1 1\nwait 1\nshot after\nwait 1",
             {{5, What::pending_y, 0}, {6, What::pending_y, 1}}},
        Case{"ClickIsDownForFourRetraces",
             "wait 2\nclick left\nwait 10",
             {{1, What::left, 0},
              {2, What::left, 1},
              {5, What::left, 1},
              {6, What::left, 0},
              {6, What::right, 0}}},
        Case{"CommandsAfterAClickDoNotWaitForIt",
             "click right\nmove 7 0\nwait 1\nmove 1 0\nwait 1\nshot after\nwait 1",
             {{0, What::right, 1}, {1, What::pending_x, 7}, {2, What::pending_x, 8}}},
        Case{"DownAfterAClickKeepsTheButtonDown",
             "click left\nwait 2\ndown left\nwait 8",
             {{4, What::left, 1}, {9, What::left, 1}}},
        Case{"DownAndUp",
             "down right\nwait 3\nup right\nwait 1",
             {{0, What::right, 1}, {2, What::right, 1}, {3, What::right, 0}}},
        Case{"KeyEscTypesAndIsHeldForTwoRetraces",
             "wait 1\nkey ESC\nwait 5",
             {{0, What::typed_count, 0},
              {1, What::typed_count, 1},
              {1, What::last_typed, CHAR_ESC},
              {1, What::key_held, 1, KEY_ESC},
              {2, What::key_held, 1, KEY_ESC},
              {3, What::key_held, 0, KEY_ESC}}},
        Case{"KeyReturn",
             "key RETURN\nwait 3",
             {{0, What::last_typed, CHAR_RETURN},
              {1, What::key_held, 1, KEY_RETURN},
              {2, What::key_held, 0, KEY_RETURN}}},
        Case{"KeySpace",
             "key SPACE\nwait 3",
             {{0, What::last_typed, CHAR_SPACE},
              {1, What::key_held, 1, KEY_SPACE},
              {2, What::key_held, 0, KEY_SPACE}}},
        Case{"KeyLetter",
             "key a\nwait 3",
             {{0, What::last_typed, 'a'},
              {0, What::key_held, 1, KEY_A},
              {0, What::key_held, 0, KEY_SHIFT},
              {2, What::key_held, 0, KEY_A}}},
        Case{"KeyCapitalHoldsShift",
             "key A\nwait 3",
             {{0, What::last_typed, 'A'},
              {1, What::key_held, 1, KEY_A},
              {1, What::key_held, 1, KEY_SHIFT},
              {2, What::key_held, 0, KEY_SHIFT}}},
        Case{"KeyStruckAgainStaysHeld",
             "key x\nwait 2\nkey x\nwait 3",
             {{2, What::key_held, 1, KEY_X},
              {3, What::key_held, 1, KEY_X},
              {4, What::key_held, 0, KEY_X},
              {4, What::typed_count, 2}}},
        Case{"HoldAndFreeEsc",
             "hold ESC\nwait 5\nfree ESC\nwait 1",
             {{0, What::last_typed, CHAR_ESC},
              {0, What::typed_count, 1},
              {4, What::key_held, 1, KEY_ESC},
              {5, What::key_held, 0, KEY_ESC},
              {5, What::typed_count, 1}}},
        Case{"TypeFillsTheBuffer",
             "wait 1\ntype HI!\nwait 1",
             {{0, What::typed_count, 0},
              {1, What::typed_count, 3},
              {1, What::last_typed, '!'},
              {1, What::key_held, 0, KEY_A}}},
        Case{"Stop",
             "wait 2\nstop\nwait 1",
             {{1, What::stops, 0}, {2, What::stops, 1}, {2, What::ctrl_cs, 0}}},
        Case{"CtrlC",
             "wait 2\nctrl-c\nwait 1",
             {{1, What::ctrl_cs, 0}, {2, What::ctrl_cs, 1}, {2, What::stops, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The player acts on retrace 7 itself, so that retrace is counted although the program gets no
// turn after it.
TEST(ScriptEnd, TheMachineGoesOffRightAfterTheLastWait) {
  Played played = play("wait 7");
  EXPECT_EQ(played.status, MACHINE_OFF);
  EXPECT_EQ(played.retraces_at_end, 7u);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().retrace, 6u);  // switched off before the program ran again
}

// The wait after quit has no effect: the run ends at retrace 3, not 103.
TEST(ScriptEnd, QuitSwitchesOffAtOnce) {
  Played played = play("wait 3\nquit\nwait 100");
  EXPECT_EQ(played.status, MACHINE_OFF);
  EXPECT_EQ(played.retraces_at_end, 3u);
}

// A move waits for nothing, so the whole script is due at retrace 0 and its end comes with it.
TEST(ScriptEnd, AScriptUsedUpAtPowerOnEndsTheRunBeforeAnyRetrace) {
  Played played = play("move 1 1");
  EXPECT_EQ(played.status, MACHINE_OFF);
  EXPECT_EQ(played.retraces_at_end, 0u);
}

// The first shot is at 0, the next at 4, the last at 4 + 1 = 5, and the closing wait ends the run
// at 5 + 2 = 7.
TEST(ScriptEnd, ShotsAreTakenOnTheirRetrace) {
  Played played = play("shot first\nwait 4\nshot a\nwait 1\nshot b\nwait 2");
  EXPECT_EQ(played.shots, (std::vector<std::string>{"first@0", "a@4", "b@5"}));
  EXPECT_EQ(played.retraces_at_end, 7u);
}

// With false as the last argument, a script that is used up leaves the machine on. No program runs
// here; machine_advance() alone moves the clock.
TEST(ScriptEnd, TheWindowsPlayerLeavesTheMachineOn) {
  machine_reset(quiet_config());
  Script script;
  std::string error;
  ASSERT_TRUE(parse_script("wait 2\nmove 3 0", script, error));
  ScriptPlayer player(script, nullptr, false);
  machine_set_hooks(&player);
  player.power_on();
  // Five retraces at 56.42 a second take 88.6 ms, and the extra millisecond puts the end past the
  // fifth. The script is used up at retrace 2, which leaves time for the counts of the move to
  // arrive and for a wrong switch-off to show.
  machine_advance(5 / 56.42 + 0.001);
  machine_set_hooks(nullptr);
  EXPECT_FALSE(machine_is_off());
  EXPECT_EQ(pc98().mouse.pending_x, 3);
}

// ---- the mouse as a hand moves it ----------------------------------------------------------

// The player's hooks, noting what each tick of the mouse clock gave the interface.
class TickLog : public HostHooks {
 public:
  explicit TickLog(ScriptPlayer& player) : player_(player) {}
  // The player needs the retraces as well, to know when its commands are due.
  void on_retrace(uint64_t k) override { player_.on_retrace(k); }
  void on_mouse_tick(uint64_t j) override {
    const MouseInterfaceState& mouse = pc98().mouse;
    // Copies from before the player acts. mouse refers to the live state, so the differences taken
    // afterwards are what this tick really added, after any limit on the pending counts.
    int x = mouse.pending_x, y = mouse.pending_y;
    bool left = mouse.left, right = mouse.right;
    player_.on_mouse_tick(j);
    given.push_back({machine_retraces(), mouse.pending_x - x, mouse.pending_y - y,
                     mouse.left != left || mouse.right != right, mouse.left, mouse.right});
  }
  // dx and dy are the change made by one tick, while left and right are the state after it.
  struct Given {
    uint64_t retrace;  // the retraces before the tick
    int dx, dy;
    bool buttons_changed, left, right;
  };
  std::vector<Given> given;

 private:
  // Not owned: the player has to outlive the log. ticks_of() declares the player first, so the log
  // is destroyed before it.
  ScriptPlayer& player_;
};

// Plays a script with no program running and returns an entry for each mouse tick in the given
// time. The player does not switch the machine off, so ticks go on after the script is used up.
// Some of the scripts contain a shot although the shot function is null, so the player has to
// accept that.
std::vector<TickLog::Given> ticks_of(const std::string& text, double seconds) {
  machine_reset(quiet_config());
  Script script;
  std::string error;
  EXPECT_TRUE(parse_script(text, script, error)) << error;
  ScriptPlayer player(script, nullptr, false);
  TickLog log(player);
  machine_set_hooks(&log);
  player.power_on();
  machine_advance(seconds);
  machine_set_hooks(nullptr);
  return log.given;
}

struct SpreadCase {
  const char* name;
  const char* script;
  // Each row ends in 0, to show that nothing more comes once the counts are used up.
  std::vector<int> dx;  // given at each tick, from the first
};

class MoveSpread : public ::testing::TestWithParam<SpreadCase> {};

// A move is shared over the ticks before the next command. For -7 over 4 ticks the running totals
// -1.75, -3.5, -5.25 and -7, cut toward zero, give steps of -1, -2, -2 and -2. In
// MovesOfOneRetraceAddUp the 1 is followed by a command on the same retrace and goes whole to the
// first tick, while the 4 is split 2 and 2: that makes 3, then 2.
TEST_P(MoveSpread, CountsReachTheInterfaceTickByTick) {
  std::vector<TickLog::Given> given = ticks_of(GetParam().script, 0.3);
  std::vector<int> dx;
  for (const TickLog::Given& g : given) dx.push_back(g.dx);
  // Cuts the log to the length of the row. It would also fill a short log with zeros, so the time
  // played must cover the longest row: 0.3 s is about 36 ticks, against 11.
  dx.resize(GetParam().dx.size());
  EXPECT_EQ(dx, GetParam().dx);
}

// At 56.42 retraces and 120 ticks a second, retrace 1 falls at 17.7 ms, between ticks 2 and 3;
// retrace 2 between ticks 4 and 5, retrace 3 between 6 and 7, retrace 5 between 10 and 11.
INSTANTIATE_TEST_SUITE_P(
    Table, MoveSpread,
    ::testing::Values(
        SpreadCase{"OverTheTicksBeforeTheNextRetrace", "move 6 0\nwait 1\nmove 6 0\nwait 1",
                   {3, 3, 3, 3, 0}},
        SpreadCase{"OverEveryRetraceOfTheWait", "move 10 0\nwait 5", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
        SpreadCase{"UnevenCountsDifferByOneAtMost", "move -7 0\nwait 2", {-1, -2, -2, -2, 0}},
        SpreadCase{"FewCountsEvenlyApart", "move 2 0\nwait 2", {0, 1, 0, 1, 0}},
        SpreadCase{"AllAtTheNextTickWhenTheNextCommandIsOnTheSameRetrace",
                   "move 40 0\nshot x\nwait 3", {40, 0, 0}},
        SpreadCase{"MovesOfOneRetraceAddUp", "move 1 0\nmove 4 0\nwait 1", {3, 2, 0}},
        SpreadCase{"MouseReportsGoOneATick", "mouse 5,0 0,0 -2,1\nwait 2", {5, 0, -2, 0}},
        SpreadCase{"ReportsAndAMoveTogether", "mouse 1,0 1,0\nmove 4 0\nwait 1", {3, 3, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Sharing a move over ticks rounds each step, and the rounding must neither lose nor add a count
// over the whole move.
TEST(MoveSpread, AMoveOfTheWholeRangeAddsUpExactly) {
  std::vector<TickLog::Given> given = ticks_of("wait 1\nmove -1000000 999999\nwait 7", 0.5);
  int64_t x = 0, y = 0;
  int max_step = 0;
  for (const TickLog::Given& g : given) {
    x += g.dx;
    y += g.dy;
    if (g.dx != 0) max_step = std::max(max_step, std::abs(g.dx));
  }
  EXPECT_EQ(x, -1000000);
  EXPECT_EQ(y, 999999);
  // The even share over 14 ticks is 71428, and rounding may add one to a step.
  EXPECT_LE(max_step, 1000000 / 14 + 1);  // seven retraces hold 14 or 15 ticks
}

// Counts past all the interface keeps pending (2^24) reach it as far as it goes, in their own
// direction: the sum of a tick is never cut round to the other sign.
TEST(MoveSpread, CountsBeyondTheInterfaceKeepTheirDirection) {
  // Each move has another command behind it on the same retrace, the last one the shot, so all of
  // them reach the first tick together.
  auto moves = [](int times, const char* move) {
    std::string text;
    for (int i = 0; i < times; ++i) text += std::string(move) + "\n";
    return text + "shot all-at-the-next-tick\nwait 1\n";
  };
  // 3000 moves of 1000000 make 3000000000, more than a 32-bit int holds, and a sum that wrapped
  // would change its sign. The tick has to give the limit instead, 1 << 24 or 16777216, with the
  // sign of the moves. Two million is below the limit and arrives whole.
  const struct {
    const char* name;
    std::string script;
    int dx, dy;  // what the first tick gave
  } cases[] = {
      {"two moves of a million", moves(2, "move 1000000 0"), 2000000, 0},
      {"3000 moves right", moves(3000, "move 1000000 0"), 1 << 24, 0},
      {"3000 moves up and left", moves(3000, "move -1000000 -1000000"), -(1 << 24), -(1 << 24)},
      {"reports as large as they hold",
       "mouse 2147483647,-2147483647\nmove 1000000 -1000000\n"
       "shot x\nwait 1\n",
       1 << 24, -(1 << 24)},
  };
  for (const auto& c : cases) {
    std::vector<TickLog::Given> given = ticks_of(c.script, 0.05);
    ASSERT_FALSE(given.empty()) << c.name;
    EXPECT_EQ(given[0].dx, c.dx) << c.name;
    EXPECT_EQ(given[0].dy, c.dy) << c.name;
  }
}

// A report without a slash leaves the buttons as they were, and "/-" lets both go. The fifth tick
// has no report left and must change nothing.
TEST(MouseReports, SetTheButtonsFromTheirTickOn) {
  std::vector<TickLog::Given> given = ticks_of("mouse 0,0/L 0,0 0,0/LR 0,0/-\nwait 3", 0.1);
  ASSERT_GE(given.size(), 5u);
  EXPECT_TRUE(given[0].buttons_changed && given[0].left && !given[0].right);
  EXPECT_FALSE(given[1].buttons_changed);
  EXPECT_TRUE(given[2].left && given[2].right);
  EXPECT_TRUE(given[3].buttons_changed && !given[3].left && !given[3].right);
  EXPECT_FALSE(given[4].buttons_changed);
}

}  // namespace
