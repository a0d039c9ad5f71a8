// The page's input: what the browser's events do to the machine once a hook hands them
// over, the mouse at the tick and the keys at the retrace, and nothing before.
#include "host/web/web_input.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc98.h"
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
  // The moments the machine takes the page's input in, as the page's hooks pass them on.
  void tick() { input.on_mouse_tick(++ticks_); }
  void retrace() { input.on_retrace(machine_retraces()); }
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
    fresh.on_mouse_tick(++ticks);
    for (uint64_t k = 1; k <= c.released_after + 1; ++k) {
      pass_retraces(1);
      if (k == c.up_after) fresh.button(false, false);
      fresh.on_mouse_tick(++ticks);
      EXPECT_EQ(pc98().mouse.right, machine_retraces() - start < c.released_after)
          << "up after " << c.up_after << ", retrace " << k;
    }
  }
}

TEST_F(WebInputTest, EscAndReturnTypeAndAreHeldWhileDownStopAndCtrlCReachTheKeyboard) {
  input.key(WebKey::esc_down);
  input.key(WebKey::return_down);
  input.key(WebKey::character, CHAR_BACKSPACE);
  input.key(WebKey::stop);
  input.key(WebKey::ctrl_c);
  retrace();
  EXPECT_EQ(typed(), "\x1b\r\b");
  EXPECT_TRUE(held(KEY_ESC));
  EXPECT_TRUE(held(KEY_RETURN));
  EXPECT_EQ(pc98().keyboard.stops, 1u);
  EXPECT_EQ(pc98().keyboard.breaks, 1u);
  input.key(WebKey::esc_up);
  input.key(WebKey::return_up);
  retrace();
  EXPECT_FALSE(held(KEY_ESC));
  EXPECT_FALSE(held(KEY_RETURN));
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

}  // namespace
