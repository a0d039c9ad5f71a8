// The keyboard operations on the stand-in's key matrix, type-ahead buffer and break keys.
#include "input/keyboard.h"

#include "input/mouse.h"
#include "support/game_fixture.h"

namespace {

constexpr int STOP_VECTOR = 0x06;
constexpr int BREAK_VECTOR = 0x23;

class KeyboardTest : public GameTest {};

struct SenseCase {
  uint8_t code;
  uint8_t group;
  uint8_t bit;
};

// Each case names a key's code and the one group and bit where it must appear. The test compares
// the whole group byte, so a second bit set in the same group fails it too.
class KeySenseTest : public KeyboardTest, public ::testing::WithParamInterface<SenseCase> {};

TEST_P(KeySenseTest, ReportsTheKeyExactlyWhileItIsHeld) {
  const SenseCase& c = GetParam();
  EXPECT_EQ(key_sense(c.group), 0);
  key_matrix_set(c.code, true);
  EXPECT_EQ(key_sense(c.group), c.bit);
  // Holding one key must leave the other fifteen groups at zero. A key stored under the wrong
  // group shows up here.
  for (uint8_t other = 0; other < 16; ++other) {
    if (other != c.group) {
      EXPECT_EQ(key_sense(other), 0) << "group " << int(other);
    }
  }
  key_matrix_set(c.code, false);
  EXPECT_EQ(key_sense(c.group), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeySenseTest,
                         ::testing::Values(SenseCase{KEY_ESC, 0, 0x01},
                                           SenseCase{KEY_RETURN, 3, 0x10},
                                           SenseCase{KEY_SPACE, 6, 0x10}));

TEST_F(KeyboardTest, EscSenseIgnoresTheBuffer) {
  key_matrix_set(KEY_ESC, true);
  key_type(27);
  EXPECT_EQ(key_sense(0) & 1, 1);
  EXPECT_EQ(key_poll(), 27);
  EXPECT_EQ(key_sense(0) & 1, 1);  // reading the character does not let go of the key
  key_matrix_set(KEY_ESC, false);
  key_type(27);
  EXPECT_EQ(key_sense(0) & 1, 0);  // a character in the buffer is not a held key
}

TEST_F(KeyboardTest, PollReadsTheBufferInOrderThenZero) {
  for (uint8_t c : {'a', '\x1b', 'Z'}) {
    key_type(c);
  }
  EXPECT_EQ(key_poll(), 'a');
  EXPECT_EQ(key_poll(), 27);
  EXPECT_EQ(key_poll(), 'Z');
  // An empty buffer gives 0 at once, and asking again gives 0 again.
  EXPECT_EQ(key_poll(), 0);
  EXPECT_EQ(key_poll(), 0);
}

TEST_F(KeyboardTest, DrainEmptiesTheBuffer) {
  for (uint8_t c : {'1', '2', '3', '4', '5'}) {
    key_type(c);
  }
  keys_drain();
  EXPECT_EQ(pc98().keyboard.count, 0);
  key_type('x');
  EXPECT_EQ(key_poll(), 'x');  // nothing else was left behind
}

TEST_F(KeyboardTest, WaitIdleTakesTheTypedCharactersWhenTheButtonsAreUp) {
  mouse_install(0, 0, -40, 0, 40, 0);
  machine_advance(0.05);
  for (uint8_t c : {'a', 'b', 'c'}) {
    key_type(c);
  }
  input_wait_idle();
  EXPECT_EQ(pc98().keyboard.count, 0);
  EXPECT_EQ(key_poll(), 0);
  mouse_remove();
}

// Lets the held button go at a given retrace, and notes what the buffer held before then.
class ReleaseAt : public HostHooks {
 public:
  ReleaseAt(uint64_t release, bool left) : release_(release), left_(left) {}
  void on_retrace(uint64_t k) override {
    if (k < release_) {
      // Once false it stays false, so a single early emptying of the buffer is remembered. The 3
      // is the number of characters the test types before the wait.
      held_counts_ok_ = held_counts_ok_ && pc98().keyboard.count == 3;
      ++held_retraces_;
    } else if (k == release_) {
      mouse_button(left_, false);
    } else if (k > release_ + 200) {
      machine_power_off();  // the wait never saw the release: fail instead of hanging
    }
  }
  uint64_t release_;
  bool left_;
  bool held_counts_ok_ = true;
  int held_retraces_ = 0;
};

class WaitIdleHeldTest : public KeyboardTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WaitIdleHeldTest, WaitsForTheButtonAndLeavesTheBufferMeanwhile) {
  const bool left = GetParam();
  mouse_install(0, 0, -40, 0, 40, 0);
  mouse_button(left, true);
  machine_advance(0.05);
  // The press has to show in MouseState before the wait begins; otherwise the wait could find the
  // buttons up and return without testing anything.
  ASSERT_EQ(left ? MouseState.left : MouseState.right, 0xFF);
  for (uint8_t c : {'a', 'b', 'c'}) {
    key_type(c);
  }
  // With the count at 100 the release falls at 110, and retraces 101 to 109 find the button held:
  // the 9 expected below.
  ReleaseAt hooks(machine_retraces() + 10, left);
  machine_set_hooks(&hooks);
  input_wait_idle();
  // The hooks object is a local of this test, so the machine must drop its pointer before the test
  // returns.
  machine_set_hooks(nullptr);

  EXPECT_GE(machine_retraces(), hooks.release_);
  EXPECT_GE(hooks.held_retraces_, 9);
  EXPECT_TRUE(hooks.held_counts_ok_);
  EXPECT_EQ(pc98().keyboard.count, 0);
  mouse_remove();
}

// True runs the test with the left button, false with the right.
INSTANTIATE_TEST_SUITE_P(Buttons, WaitIdleHeldTest, ::testing::Bool());

// A program that presses a break key with the keys off, then again after restoring them.
void (*press_break_key)() = nullptr;
bool survived_first_press = false;

int press_twice(int, char**) {
  break_keys_off();
  press_break_key();
  // The press gets many chances to take effect: idle time, keyboard polls and then a DOS output
  // call. The same sequence follows both presses, so only the state of the break keys differs.
  for (int i = 0; i < 20; ++i) {
    cpu_idle();
    key_poll();
  }
  dos_puts_stdout("");
  // Reached only if the first press did not end the program. ENDED_BY_BREAK alone could not tell
  // which of the two presses ended it.
  survived_first_press = true;
  break_keys_restore();
  press_break_key();
  for (int i = 0; i < 20; ++i) {
    cpu_idle();
    key_poll();
  }
  dos_puts_stdout("");
  return 0;
}

struct BreakCase {
  const char* name;
  void (*press)();
};

class BreakKeyTest : public KeyboardTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BreakKeyTest, IgnoredWhileOffAndEndingTheProgramAgainAfterRestore) {
  // Both globals outlive a case, so each case sets them anew before the run; press_twice calls the
  // pointer without checking it.
  press_break_key = GetParam().press;
  survived_first_press = false;
  InterruptHandler stop_before = dos_getvect(STOP_VECTOR);
  InterruptHandler break_before = dos_getvect(BREAK_VECTOR);
  EXPECT_EQ(machine_run(press_twice, 0, nullptr), ENDED_BY_BREAK);
  EXPECT_TRUE(survived_first_press);
  // The program ends inside its second press, after its own restore, and the vectors must then be
  // those from before the run.
  EXPECT_EQ(dos_getvect(STOP_VECTOR), stop_before);
  EXPECT_EQ(dos_getvect(BREAK_VECTOR), break_before);
}

INSTANTIATE_TEST_SUITE_P(Keys, BreakKeyTest,
                         ::testing::Values(BreakCase{"stop", key_stop},
                                           BreakCase{"ctrl_c", key_ctrl_c}),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the vectors directly, without pressing a key: both point to the one handler while off,
// and each gets its own earlier handler back.
TEST_F(KeyboardTest, BreakKeysOffHooksBothVectorsToTheIgnoringHandler) {
  InterruptHandler stop_before = dos_getvect(STOP_VECTOR);
  InterruptHandler break_before = dos_getvect(BREAK_VECTOR);
  break_keys_off();
  EXPECT_EQ(dos_getvect(STOP_VECTOR), &ignore_interrupt);
  EXPECT_EQ(dos_getvect(BREAK_VECTOR), &ignore_interrupt);
  break_keys_restore();
  EXPECT_EQ(dos_getvect(STOP_VECTOR), stop_before);
  EXPECT_EQ(dos_getvect(BREAK_VECTOR), break_before);
}

}  // namespace
