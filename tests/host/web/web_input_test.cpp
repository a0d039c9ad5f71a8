// The page's input: what the browser's events do to the machine once a hook hands them
// over, the mouse at the tick and the keys at the retrace that follow the event's moment,
// and nothing before.
#include "host/web/web_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/face/pc98.h"
#include "support/machine_fixture.h"

namespace {

std::string typed() {
  const KeyboardState& k = pc98().keyboard;
  std::string text;
  for (int i = 0; i < k.count; ++i) text += static_cast<char>(k.buffer[(k.head + i) % 16]);
  return text;
}

bool held(uint8_t code) { return (pc98().keyboard.matrix[code >> 3] >> (code & 7)) & 1; }

class WebInputTest : public MachineTest {
 protected:
  using TimePoint = WebInput::TimePoint;

  // The moments the machine takes the page's input in, as the page's hooks pass them on:
  // at `due`, or now, after every event so far.
  void tick(TimePoint due = std::chrono::steady_clock::now()) {
    input.on_mouse_tick(++ticks_, due);
  }
  void retrace(TimePoint due = std::chrono::steady_clock::now()) {
    input.on_retrace(machine_retraces(), due);
  }
  // Lets retraces pass on the machine (no hooks are set: nothing is delivered meanwhile).
  void pass_retraces(uint64_t n) { machine_advance(static_cast<double>(n) / 56.42 + 0.0001); }

  WebInput input;

 private:
  uint64_t ticks_ = 0;
};

TEST_F(WebInputTest, TheMouseWaitsForTheTickAndTheKeysForTheRetrace) {
  input.move(5, -3);
  input.move(-1, 4);
  input.button(true, true);
  input.key(WebKey::character, 'A');
  input.key(WebKey::esc_down);
  EXPECT_EQ(pc98().mouse.pending_x, 0);
  EXPECT_FALSE(pc98().mouse.left);
  EXPECT_EQ(typed(), "");
  tick();
  EXPECT_EQ(pc98().mouse.pending_x, 4);
  EXPECT_EQ(pc98().mouse.pending_y, 1);
  EXPECT_TRUE(pc98().mouse.left);
  EXPECT_EQ(typed(), "");
  EXPECT_FALSE(held(KEY_ESC));
  retrace();
  EXPECT_EQ(typed(), "A\x1b");
  EXPECT_TRUE(held(KEY_ESC));
  tick();
  EXPECT_EQ(pc98().mouse.pending_x, 4) << "the movement is handed over once";
}

// A click that comes as down and up before one tick is held for the minimum, so that the
// game sees it; a longer one goes up at the first tick after it went up.
TEST_F(WebInputTest, AShortPressIsHeldForTheMinimumRetracesALongOneUntilItGoesUp) {
  struct Case {
    uint64_t up_after;  // retraces after the press's first tick (0: before that tick)
    uint64_t released_after;
  } cases[] = {
      {0, WebInput::MIN_PRESS_RETRACES},
      {1, WebInput::MIN_PRESS_RETRACES},
      {5, 5},
  };
  for (const Case& c : cases) {
    machine_reset(quiet_config());
    WebInput fresh;
    fresh.button(false, true);
    if (c.up_after == 0) fresh.button(false, false);
    uint64_t start = machine_retraces(), ticks = 0;
    fresh.on_mouse_tick(++ticks, std::chrono::steady_clock::now());
    for (uint64_t k = 1; k <= c.released_after + 1; ++k) {
      pass_retraces(1);
      if (k == c.up_after) fresh.button(false, false);
      fresh.on_mouse_tick(++ticks, std::chrono::steady_clock::now());
      EXPECT_EQ(pc98().mouse.right, machine_retraces() - start < c.released_after)
          << "up after " << c.up_after << ", retrace " << k;
    }
  }
}

TEST_F(WebInputTest, EscAndReturnTypeAndAreHeldWhileDownStopAndCtrlCReachTheKeyboard) {
  input.key(WebKey::esc_down);
  input.key(WebKey::return_down);
  input.key(WebKey::character, CHAR_BACKSPACE);
  retrace();
  EXPECT_EQ(typed(), "\x1b\r\b");
  EXPECT_TRUE(held(KEY_ESC));
  EXPECT_TRUE(held(KEY_RETURN));
  pass_retraces(2);  // past the shortest press
  input.key(WebKey::esc_up);
  input.key(WebKey::return_up);
  retrace();
  EXPECT_FALSE(held(KEY_ESC));
  EXPECT_FALSE(held(KEY_RETURN));
  // Unhooked, these two end the program: last.
  input.key(WebKey::stop);
  input.key(WebKey::ctrl_c);
  retrace();
  EXPECT_EQ(pc98().keyboard.stops, 1u);
  EXPECT_EQ(pc98().keyboard.breaks, 1u);
}

TEST_F(WebInputTest, LettingGoReleasesButtonsAndKeysAndDropsMovementNotHandedOver) {
  input.button(true, true);
  input.key(WebKey::esc_down);
  input.key(WebKey::return_down);
  tick();
  retrace();
  pass_retraces(WebInput::MIN_PRESS_RETRACES);
  input.move(7, 7);
  input.let_go();
  tick();
  retrace();
  EXPECT_FALSE(pc98().mouse.left);
  EXPECT_FALSE(held(KEY_ESC));
  EXPECT_FALSE(held(KEY_RETURN));
  EXPECT_EQ(pc98().mouse.pending_x, 0);
  EXPECT_EQ(pc98().mouse.pending_y, 0);
}

// The arrow keys, a pad and a finger's tap go through the window's adapter: counts at the
// tick, the pad's Start as ESC at the retrace, the tap's press held for the minimum.
TEST_F(WebInputTest, ArrowKeysPadsAndTapsReachTheMouseAndStartIsEsc) {
  input.hold(Direction::left, true);
  PadState pad;
  pad.down = true;
  pad.start = true;
  input.pad(pad);
  input.button(false, true, Device::touch);
  input.button(false, false, Device::touch);
  tick();
  EXPECT_EQ(pc98().mouse.pending_x, -1);
  EXPECT_EQ(pc98().mouse.pending_y, 1);
  EXPECT_TRUE(pc98().mouse.right);
  EXPECT_FALSE(held(KEY_ESC));
  retrace();
  EXPECT_TRUE(held(KEY_ESC));
  EXPECT_EQ(typed(), "\x1b");
  input.hold(Direction::left, false);
  input.pad(PadState{});
  pass_retraces(WebInput::MIN_PRESS_RETRACES);
  tick();
  retrace();
  EXPECT_EQ(pc98().mouse.pending_x, -1);
  EXPECT_EQ(pc98().mouse.pending_y, 1);
  EXPECT_FALSE(pc98().mouse.right);
  EXPECT_FALSE(held(KEY_ESC));
}

// The page sleeps from retrace to retrace and runs the ticks between together: each tick
// still takes only what came before its own moment, as if the page had woken for it. Taken
// all at the first tick of the batch, the counts would be overwritten by the next tick's
// before the race reads them.
TEST_F(WebInputTest, TicksRunTogetherLaterEachTakeWhatCameBeforeTheirOwnMoment) {
  using std::chrono::milliseconds;
  const TimePoint t0 = std::chrono::steady_clock::now();
  input.move(3, 0, t0 + milliseconds(1));
  input.button(true, true, Device::mouse, t0 + milliseconds(2));
  input.move(5, 0, t0 + milliseconds(10));
  input.move(-2, 1, t0 + milliseconds(17));
  input.key(WebKey::character, 'A', t0 + milliseconds(12));
  struct Step {
    int at_ms;
    int dx, dy;
    bool left;
  } const steps[] = {{4, 3, 0, true},
                     {8, 0, 0, true},
                     {13, 5, 0, true},
                     {16, 0, 0, true},
                     {21, -2, 1, true}};
  for (const Step& step : steps) {
    int x = pc98().mouse.pending_x, y = pc98().mouse.pending_y;
    tick(t0 + milliseconds(step.at_ms));
    EXPECT_EQ(pc98().mouse.pending_x - x, step.dx) << "the tick at " << step.at_ms << " ms";
    EXPECT_EQ(pc98().mouse.pending_y - y, step.dy) << "the tick at " << step.at_ms << " ms";
    EXPECT_EQ(pc98().mouse.left, step.left) << "the tick at " << step.at_ms << " ms";
  }
  retrace(t0 + milliseconds(11));
  EXPECT_EQ(typed(), "") << "a key waits for the retrace after its moment";
  retrace(t0 + milliseconds(29));
  EXPECT_EQ(typed(), "A");
}

// A pad's Start becomes ESC when its state is taken, after a key the browser delivered later
// was queued: the keys still reach the machine in the order of their moments.
TEST_F(WebInputTest, APadsStartAndTheKeysReachTheMachineInTheOrderOfTheirMoments) {
  using std::chrono::milliseconds;
  const TimePoint t0 = std::chrono::steady_clock::now();
  PadState start;
  start.start = true;
  input.key(WebKey::character, 'A', t0);
  input.pad(start, t0 + milliseconds(3));
  input.key(WebKey::character, 'B', t0 + milliseconds(5));
  retrace(t0 + milliseconds(9));
  EXPECT_EQ(typed(),
            "A\x1b"
            "B");
  EXPECT_TRUE(held(KEY_ESC));
}

}  // namespace

namespace {

// A key tapped faster than a retrace stays in the matrix for two, so that a game that looks
// once a frame sees it; a longer press ends when the key comes up, and a key struck again
// while its short press runs stays down.
TEST_F(WebInputTest, AKeyTappedWithinARetraceIsHeldForTwoAndALongerPressEndsWithTheKey) {
  input.key(WebKey::esc_down);
  input.key(WebKey::esc_up);
  retrace();
  EXPECT_TRUE(held(KEY_ESC)) << "a tap's release came with its press";
  pass_retraces(1);
  retrace();
  EXPECT_TRUE(held(KEY_ESC)) << "a tap lasts two retraces";
  pass_retraces(1);
  retrace();
  EXPECT_FALSE(held(KEY_ESC)) << "a tap ends after two retraces";

  input.key(WebKey::return_down);
  retrace();
  pass_retraces(5);
  retrace();
  EXPECT_TRUE(held(KEY_RETURN));
  input.key(WebKey::return_up);
  retrace();
  EXPECT_FALSE(held(KEY_RETURN)) << "a long press ends when the key comes up";

  input.key(WebKey::esc_down);
  input.key(WebKey::esc_up);
  retrace();
  pass_retraces(1);
  input.key(WebKey::esc_down);
  retrace();
  pass_retraces(3);
  retrace();
  EXPECT_TRUE(held(KEY_ESC)) << "the first tap's release let go of the second press";
}

}  // namespace
