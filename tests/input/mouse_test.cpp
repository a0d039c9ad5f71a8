// The mouse handler driven through the 8255 of the stand-in: counts, scaling, limits, buttons.
#include "input/mouse.h"

#include <cmath>
#include <ostream>

#include "support/game_fixture.h"

namespace {

// Drives the mouse code through the simulated machine: a test feeds in counts or buttons, moves
// the clock past an interrupt, then reads what the handler left in the global MouseState. The
// order matters, because movement and buttons do not show there until an interrupt has run.
// MouseTest installs the handler with wide limits, and the parameterised suites build on it. The
// MouseHook tests reset the machine themselves and look at the vector and the interrupt
// controllers.
constexpr int MOUSE_VECTOR = 0x15;
constexpr uint8_t MOUSE_LINE = 0x20;  // slave controller line 5

// Runs the clock just past the next mouse interrupt, so that dx holds what it measured.
void next_mouse_tick() {
  const double hz = MachineConfig{}.mouse_hz;
  // Ticks fall at whole multiples of 1/hz, and the floor plus one picks the first one after now.
  // At 120 Hz and 0.010 s, floor(1.2) + 1 is 2, so the target is 2/120 s.
  double next = (std::floor(machine_now() * hz) + 1.0) / hz;
  // The extra microsecond carries the clock over the tick despite rounding, and makes the next
  // call aim at the following tick instead of this one.
  machine_advance(next - machine_now() + 1e-6);
}

class MouseTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    mouse_install(0, 0, -1000, -1000, 1000, 1000);
    // The installation latches the counters, so the first interrupt reports what moved
    // before it; from then on each interrupt reports the movement since the one before.
    next_mouse_tick();
  }
  void TearDown() override { mouse_remove(); }
};

// The expected dx is count * 30 / divisor, cut toward zero and held to -128..127.
struct ScaleCase {
  int8_t divisor;
  int count;
  int8_t dx;
};

std::ostream& operator<<(std::ostream& out, const ScaleCase& c) {
  // The int() is needed because an int8_t would print as a character.
  return out << "divisor " << int(c.divisor) << ", count " << c.count;
}

class MouseScaleTest : public MouseTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(MouseScaleTest, ScalesEachAxisByThirtyOverTheDivisor) {
  const ScaleCase& c = GetParam();
  // Set after installation, which puts the divisor back to 30.
  MouseState.divisor = c.divisor;
  mouse_move(c.count, c.count);
  next_mouse_tick();
  EXPECT_EQ(MouseState.dx, c.dx);
  EXPECT_EQ(MouseState.x, c.dx);
  EXPECT_EQ(MouseState.y, c.dx);  // the vertical count is scaled the same, not kept as dx
}

// Truncation shows in 60 with -3, where -90 / 60 gives -1, and in 7 with -10, where -300 / 7 gives
// -42. Clamping shows in 5 with 22, where 132 becomes 127.
INSTANTIATE_TEST_SUITE_P(
    Counts, MouseScaleTest,
    ::testing::Values(ScaleCase{30, -3, -3}, ScaleCase{60, -3, -1}, ScaleCase{60, 1, 0},
                      ScaleCase{15, 4, 8}, ScaleCase{30, 127, 127}, ScaleCase{30, -128, -128},
                      ScaleCase{127, 127, 30}, ScaleCase{7, -10, -42},
                      // beyond a signed byte: held at its ends
                      ScaleCase{5, 21, 126}, ScaleCase{5, 22, 127}, ScaleCase{5, -22, -128},
                      ScaleCase{5, 127, 127}, ScaleCase{5, -128, -128},
                      // divisors no command line leaves: treated as the slowest, 127
                      ScaleCase{0, 127, 30}, ScaleCase{-56, 127, 30}, ScaleCase{-1, -128, -30}));

TEST_F(MouseTest, AStillMouseReportsNoMovementAtTheNextInterrupt) {
  mouse_move(12, 0);
  next_mouse_tick();
  ASSERT_EQ(MouseState.dx, 12);
  next_mouse_tick();
  EXPECT_EQ(MouseState.dx, 0);
  EXPECT_EQ(MouseState.x, 12);
}

// At divisor 30 counts pass unscaled, so 300 arrives as 127 + 127 + 46: what one report cannot
// hold must be carried over, not dropped.
TEST_F(MouseTest, AMovementBeyondOneReportArrivesOverSeveralInterrupts) {
  mouse_move(300, 0);
  next_mouse_tick();
  EXPECT_EQ(MouseState.dx, 127);
  next_mouse_tick();
  EXPECT_EQ(MouseState.dx, 127);
  next_mouse_tick();
  EXPECT_EQ(MouseState.dx, 46);
  EXPECT_EQ(MouseState.x, 300);
}

struct LimitCase {
  int16_t start_x, start_y;
  int16_t x_min, y_min, x_max, y_max;
  int move_x, move_y;
  int16_t x, y;
};

std::ostream& operator<<(std::ostream& out, const LimitCase& c) {
  return out << "from (" << c.start_x << ", " << c.start_y << ") in " << c.x_min << ".." << c.x_max
             << " x " << c.y_min << ".." << c.y_max << " by (" << c.move_x << ", " << c.move_y
             << ")";
}

class MouseLimitTest : public MouseTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(MouseLimitTest, ClampsThePositionToTheLimits) {
  const LimitCase& c = GetParam();
  mouse_set(c.start_x, c.start_y, c.x_min, c.y_min, c.x_max, c.y_max);
  mouse_move(c.move_x, c.move_y);
  next_mouse_tick();
  EXPECT_EQ(MouseState.x, c.x);
  EXPECT_EQ(MouseState.y, c.y);
}

// Each movement fits one report, so a single interrupt delivers it whole: 100 + 120 is 220, held
// at 189. The 500 case moves nothing, so clamping must happen even without movement. In the last
// case -20 is raised to 10 and then cut to 5: the minimum is applied first and the maximum wins.
INSTANTIATE_TEST_SUITE_P(
    Screens, MouseLimitTest,
    ::testing::Values(LimitCase{38, 0, -40, 0, 40, 0, 5, 0, 40, 0},
                      LimitCase{0, 0, -40, 0, 40, 0, -100, 0, -40, 0},
                      LimitCase{0, 0, -40, 0, 40, 0, 0, 90, 0, 0},     // y held at 0..0
                      LimitCase{0, 0, -40, 0, 40, 0, 0, -90, 0, 0},
                      LimitCase{0, 70, 0, 0, 0, 79, 0, 20, 0, 79},     // title menu
                      LimitCase{100, 10, 0, 0, 189, 39, 120, -30, 189, 0},
                      LimitCase{500, 0, 0, 0, 189, 39, 0, 0, 189, 0},  // outside, set earlier
                      LimitCase{0, 0, 10, 10, 5, 5, -20, 20, 5, 5}));  // min above max

TEST_F(MouseTest, SetTakesThePositionAsGivenUntilTheNextInterrupt) {
  mouse_set(500, -7, 0, 0, 189, 39);
  EXPECT_EQ(MouseState.x, 500);
  EXPECT_EQ(MouseState.y, -7);
  next_mouse_tick();
  EXPECT_EQ(MouseState.x, 189);
  EXPECT_EQ(MouseState.y, 0);
}

struct ButtonCase {
  bool left_down, right_down;
  uint8_t left, right;
};

class MouseButtonTest : public MouseTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(MouseButtonTest, ReportsEachHeldButtonAsFF) {
  const ButtonCase& c = GetParam();
  mouse_button(true, c.left_down);
  mouse_button(false, c.right_down);
  next_mouse_tick();
  EXPECT_EQ(MouseState.left, c.left);
  EXPECT_EQ(MouseState.right, c.right);
}

INSTANTIATE_TEST_SUITE_P(Buttons, MouseButtonTest,
                         ::testing::Values(ButtonCase{false, false, 0, 0},
                                           ButtonCase{true, false, 0xFF, 0},
                                           ButtonCase{false, true, 0, 0xFF},
                                           ButtonCase{true, true, 0xFF, 0xFF}));

// Both buttons are first seen held, so a handler that set the bytes but did not clear them would
// fail here.
TEST_F(MouseTest, ReleasedButtonsReadZeroAgain) {
  mouse_button(true, true);
  mouse_button(false, true);
  next_mouse_tick();
  mouse_button(true, false);
  mouse_button(false, false);
  next_mouse_tick();
  EXPECT_EQ(MouseState.left, 0);
  EXPECT_EQ(MouseState.right, 0);
}

TEST_F(MouseTest, InstallResetsTheDivisorAndMovement) {
  // Leaves traces for the second installation to clear: 9 * 30 / 90 makes dx 3. The checks run
  // before another interrupt, so they see what mouse_install itself wrote.
  MouseState.divisor = 90;
  mouse_move(9, 0);
  next_mouse_tick();
  mouse_remove();
  mouse_install(3, 4, -40, 0, 40, 0);
  EXPECT_EQ(MouseState.divisor, 30);
  EXPECT_EQ(MouseState.dx, 0);
  EXPECT_EQ(MouseState.x, 3);
  EXPECT_EQ(MouseState.y, 4);
}

TEST(MouseHook, RemoveRestoresTheVectorAndMasksTheLine) {
  machine_reset(quiet_config());
  InterruptHandler before = dos_getvect(MOUSE_VECTOR);
  mouse_install(0, 0, -40, 0, 40, 0);
  EXPECT_EQ(dos_getvect(MOUSE_VECTOR), &mouse_interrupt);
  EXPECT_EQ(pc98().slave.mask & MOUSE_LINE, 0);
  EXPECT_EQ(pc98().mouse.rate, 0);
  mouse_remove();
  EXPECT_EQ(dos_getvect(MOUSE_VECTOR), before);
  EXPECT_EQ(pc98().slave.mask & MOUSE_LINE, MOUSE_LINE);

  // No handler now: the position stays where it was.
  int16_t x = MouseState.x;
  mouse_move(20, 0);
  next_mouse_tick();
  next_mouse_tick();
  EXPECT_EQ(MouseState.x, x);
}

TEST(MouseHook, InterruptsKeepComingAndTheMasterIsNotLeftInService) {
  machine_reset(quiet_config());
  mouse_install(0, 0, -1000, 0, 1000, 0);
  next_mouse_tick();
  for (int i = 1; i <= 30; ++i) {
    mouse_move(1, 0);
    next_mouse_tick();
    ASSERT_EQ(MouseState.x, i) << "interrupt " << i;
  }
  // The mouse line reaches the CPU through both controllers, so each needs its own
  // end-of-interrupt.
  EXPECT_EQ(pc98().slave.in_service, 0);
  EXPECT_EQ(pc98().master.in_service, 0);
  mouse_remove();
}

}  // namespace
