// The page's input queue: what the browser's events do to the machine once a hook hands them
// over, and nothing before.
#include "host/web/web_input.h"

#include <gtest/gtest.h>

#include <string>

#include "support/machine_fixture.h"

namespace {

std::string typed() {
  const KeyboardState& k = pc98().keyboard;
  std::string text;
  for (int i = 0; i < k.count; ++i) text += char(k.buffer[(k.head + i) % 16]);
  return text;
}

bool held(uint8_t code) { return (pc98().keyboard.matrix[code >> 3] >> (code & 7)) & 1; }

class WebInputTest : public MachineTest {
 protected:
  WebInput input;
};

TEST_F(WebInputTest, NothingReachesTheMachineBeforeAHookHandsItOver) {
  input.move(5, -3);
  input.button(true, true);
  input.key(WebKey::character, 'A');
  EXPECT_EQ(pc98().mouse.pending_x, 0);
  EXPECT_FALSE(pc98().mouse.left);
  EXPECT_EQ(typed(), "");
  input.hand_mouse(1);
  input.hand_keys();
  EXPECT_EQ(pc98().mouse.pending_x, 5);
  EXPECT_EQ(pc98().mouse.pending_y, -3);
  EXPECT_TRUE(pc98().mouse.left);
  EXPECT_EQ(typed(), "A");
}

TEST_F(WebInputTest, MovementAddsUpAndIsHandedOnce) {
  input.move(3, 1);
  input.move(-1, 4);
  input.hand_mouse(1);
  input.hand_mouse(2);
  EXPECT_EQ(pc98().mouse.pending_x, 2);
  EXPECT_EQ(pc98().mouse.pending_y, 5);
}

// A click that comes as down and up at once is held for the minimum, so that the mouse
// interrupt sees it; a longer one goes up when it went up.
TEST_F(WebInputTest, AShortPressIsHeldForTheMinimumRetraces) {
  struct Case {
    uint64_t down_at, up_at;
    uint64_t released_at;
  } cases[] = {
      {10, 10, 10 + WebInput::MIN_PRESS_RETRACES},
      {10, 11, 10 + WebInput::MIN_PRESS_RETRACES},
      {10, 15, 15},
  };
  for (const Case& c : cases) {
    machine_reset(quiet_config());
    WebInput fresh;
    fresh.button(false, true);
    if (c.up_at == c.down_at) fresh.button(false, false);
    for (uint64_t k = c.down_at; k <= c.released_at + 1; ++k) {
      if (k == c.up_at && c.up_at != c.down_at) fresh.button(false, false);
      fresh.hand_mouse(k);
      EXPECT_EQ(pc98().mouse.right, k < c.released_at)
          << "down at " << c.down_at << ", up at " << c.up_at << ", retrace " << k;
    }
  }
}

TEST_F(WebInputTest, EscAndReturnTypeAndAreHeldWhileDown) {
  input.key(WebKey::esc_down);
  input.key(WebKey::return_down);
  input.key(WebKey::character, 8);
  input.hand_keys();
  EXPECT_EQ(typed(), "\x1b\r\b");
  EXPECT_TRUE(held(KEY_ESC));
  EXPECT_TRUE(held(KEY_RETURN));
  input.key(WebKey::esc_up);
  input.key(WebKey::return_up);
  input.hand_keys();
  EXPECT_FALSE(held(KEY_ESC));
  EXPECT_FALSE(held(KEY_RETURN));
}

TEST_F(WebInputTest, LettingGoReleasesButtonsAndKeysAndDropsQueuedMovement) {
  input.button(true, true);
  input.key(WebKey::esc_down);
  input.hand_mouse(1);
  input.hand_keys();
  input.move(7, 7);
  input.let_go();
  input.hand_mouse(2);
  input.hand_keys();
  EXPECT_FALSE(pc98().mouse.left);
  EXPECT_FALSE(held(KEY_ESC));
  EXPECT_EQ(pc98().mouse.pending_x, 0);
}

}  // namespace
