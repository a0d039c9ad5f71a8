/*
 * Drives the steps of a race frame one at a time on a RaceState: steering, speed, motion, the row
 * step that places objects, the snow test, the countdown and the run-out. Fields link them:
 * forward motion fills depth_acc, the row step takes 50 from it and sets goal after the course,
 * and goal adds drag and lets the run-out count. The snow test sets off_snow, which changes how
 * sideways motion is worked out. Cases set these fields directly, so a step can be checked without
 * those before it.
 */
#include "race/race_frame.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/fill.h"
#include "race/objects.h"
#include "race/race.h"
#include "race/race_support.h"

namespace {

class RaceFrameTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    start_race_state(race);
    clear_objects();
  }
  RaceState race{};
};

// The heading is held in 0 to 180: 90 - 128 would be -38 and stops at 0.
TEST_F(RaceFrameTest, SteeringStaysWithinTheTables) {
  const struct {
    int16_t heading;
    int8_t dx;
    int16_t after;
  } cases[] = {{2, -5, 0}, {178, 5, 180}, {90, 10, 100}, {90, -128, 0}, {0, 127, 127}, {90, 0, 90}};
  for (const auto& c : cases) {
    race.heading = c.heading;
    steer(race, c.dx);
    EXPECT_EQ(race.heading, c.after) << c.heading << " " << int{c.dx};
  }
}

struct SpeedCase {
  int16_t heading, speed, countdown, goal;
  int frames;
  int16_t after;
};

// Speed is held in 0 to 256. Straight down, at 90, it gains 4 a frame, so 64 frames reach 256 and
// 80 go no higher. At 39, 44, 136 and 141 it holds, while 45 gains 1 and 38 loses 1. At heading 0
// it loses 10, and a speed of 5 stops at 0.
TEST_F(RaceFrameTest, SpeedGrowsDownhillHoldsAcrossAndFallsAtTheSides) {
  const SpeedCase cases[] = {
      {90, 0, 119, 0, 1, 4},     {90, 0, 119, 0, 64, 256}, {90, 0, 119, 0, 80, 256},
      {90, 0, 120, 0, 10, 0},  // standing at the start until GO!
      {0, 100, 0, 0, 1, 90},     {180, 100, 0, 0, 10, 0},  {0, 5, 0, 0, 1, 0},
      {39, 100, 0, 0, 20, 100},  {44, 100, 0, 0, 20, 100}, {136, 100, 0, 0, 20, 100},
      {141, 100, 0, 0, 20, 100}, {45, 100, 0, 0, 1, 101},  {38, 100, 0, 0, 1, 99},
      {90, 256, 0, 1, 1, 255},   {39, 100, 0, 1, 1, 95},  // after the goal the drag is 17
  };
  for (const SpeedCase& c : cases) {
    race.heading = c.heading;
    race.speed = c.speed;
    race.countdown = c.countdown;
    race.goal = c.goal;
    for (int i = 0; i < c.frames; ++i) pull_downhill(race);
    EXPECT_EQ(race.speed, c.after) << c.heading << " " << c.speed << " " << c.frames;
  }
}

struct SidewaysCase {
  int16_t off_snow, speed, step;
  uint8_t left, right;
  int16_t x, after;
};

// On the snow the move is speed * step >> 8: 100 * 7 = 700 gives 2. At speed 0 a held button moves
// one unit, in the direction of the step's sign and not of the button. Off the snow the full step
// counts whatever the speed. The result is held in 0 to 640, even for x = 700 with no motion.
TEST_F(RaceFrameTest, SidewaysMotionFollowsSpeedSnowAndButtons) {
  const SidewaysCase cases[] = {
      {0, 256, 15, 0, 0, 320, 335},  {0, 100, -7, 0, 0, 320, 317},  // -700 >> 8 = -3
      {0, 100, 7, 0, 0, 320, 322},   {0, 0, 5, 0xFF, 0, 320, 321},  // walking
      {0, 0, -5, 0, 0xFF, 320, 319}, {0, 0, 0, 0xFF, 0, 320, 320},
      {0, 0, 5, 0, 0, 320, 320},     {0, 0, 5, 0xFF, 0xFF, 320, 321},
      {1, 100, 7, 0, 0, 320, 327},   {1, 0, -15, 0, 0, 320, 305},  // off the snow
      {0, 256, -15, 0, 0, 5, 0},     {0, 256, 15, 0, 0, 630, 640},
      {1, 0, 15, 0, 0, 636, 640},    {0, 0, 0, 0, 0, 700, 640},
  };
  for (const SidewaysCase& c : cases) {
    race.off_snow = c.off_snow;
    race.speed = c.speed;
    race.step = c.step;
    race.x = c.x;
    move_sideways(race, c.left, c.right);
    EXPECT_EQ(race.x, c.after) << c.off_snow << " " << c.speed << " " << c.step << " " << c.x;
  }
}

// Headings 60 and 120 lie on either side of straight down and walk opposite ways; at 95, close to
// it, the skier stays put.
TEST_F(RaceFrameTest, ButtonWalkFollowsTheHeadingsStep) {
  const struct { int16_t heading, after; } cases[] = {{120, 321}, {95, 320}, {60, 319}};
  for (const auto& c : cases) {
    race.x = 320;
    race.speed = 0;
    race.step = SteeringTables.sin_table[c.heading];
    move_sideways(race, 0xFF, 0);
    EXPECT_EQ(race.x, c.after) << c.heading;
  }
}

// advance is this frame's distance alone, while depth_acc adds up. The division drops the
// remainder: 255 gives 15, and a speed of 15 moves nothing.
TEST_F(RaceFrameTest, ForwardDistanceIsASixteenthOfTheSpeed) {
  const struct {
    int16_t speed, depth_acc, advance, after;
  } cases[] = {{256, 40, 16, 56}, {255, 0, 15, 15}, {15, 3, 0, 3}, {16, 0, 1, 1}};
  for (const auto& c : cases) {
    race.speed = c.speed;
    race.depth_acc = c.depth_acc;
    move_forward(race);
    EXPECT_EQ(race.advance, c.advance);
    EXPECT_EQ(race.depth_acc, c.after);
  }
}

TEST_F(RaceFrameTest, ARowStepComesPastFiftyAndPlacesTheRowThatFar) {
  TestCourse course({"A", "  A       Q", ""});
  // A depth_acc of 50 still waits; 51 steps and leaves 1. Placing the row at 600 less that
  // remainder keeps rows 50 units apart. The row number rises first, so the 'A' of row 0 is not
  // placed.
  const struct {
    int16_t depth_acc;
    int16_t row_after, depth_acc_after;
    int objects;
  } cases[] = {{50, 0, 50, 0}, {51, 1, 1, 2}, {66, 1, 16, 2}};
  for (const auto& c : cases) {
    start_race_state(race);
    clear_objects();
    race.depth_acc = c.depth_acc;
    step_row(race);
    EXPECT_EQ(race.row, c.row_after) << c.depth_acc;
    EXPECT_EQ(race.depth_acc, c.depth_acc_after) << c.depth_acc;
    if (c.objects == 0) {
      EXPECT_EQ(object_slots[0].active, 0);
      continue;
    }
    // Row 1, odd: the wall takes its pair's second figure; the tree stands a unit nearer.
    const auto depth = static_cast<int16_t>(600 - c.depth_acc_after);
    // A column is 16 units wide, so columns 2 and 10 give x = 32 and 160.
    EXPECT_EQ(object_slots[0].x, 32);
    EXPECT_EQ(object_slots[0].depth, depth);
    EXPECT_EQ(object_slots[0].shape, kind_shapes[1]);
    EXPECT_EQ(object_slots[1].x, 160);
    EXPECT_EQ(object_slots[1].depth, depth - 1);
    EXPECT_EQ(object_slots[1].shape, kind_shapes[16]);
    EXPECT_EQ(object_slots[2].active, 0);
  }
}

TEST_F(RaceFrameTest, OnlyObjectLettersOfARowPlaceObjects) {
  // '@' and 'V' stand right beside the valid 'A' to 'U'; the one valid letter is in column 8.
  std::string row = "a1@[V`z U";
  row.resize(39, ' ');
  row += '\n';  // what a line of 39 characters leaves in the last column
  TestCourse course({"", row});
  race.depth_acc = 51;
  step_row(race);
  EXPECT_EQ(object_slots[0].active, 1);
  EXPECT_EQ(object_slots[0].x, 16 * 8);
  EXPECT_EQ(object_slots[0].shape, kind_shapes[20]);
  EXPECT_EQ(object_slots[1].active, 0);
}

// Map rows last until step rows - 1. The twelve steps after that place edges at 0 and 624, and the
// twelfth sets the goal: for 60 rows, 59 + 12 = 71.
TEST_F(RaceFrameTest, PastTheLastRowTheEdgesGoOnAndTheGoalComesAtTheTwelfthStep) {
  const struct {
    int rows;
    int steps_to_goal;
  } cases[] = {{1, 12}, {2, 13}, {60, 71}};
  for (const auto& c : cases) {
    TestCourse course(std::vector<std::string>(c.rows, "   E"));
    start_race_state(race);
    std::memset(&pc98().text, 0, sizeof(TextState));
    for (int step = 1; step <= c.steps_to_goal; ++step) {
      // Clearing puts this step's objects at index 0 again, and depth_acc is set anew because a
      // step takes 50 off it.
      clear_objects();
      race.depth_acc = 51;
      step_row(race);
      const bool map_row = step < c.rows;
      EXPECT_EQ(object_slots[0].x, map_row ? 48 : 0) << step;
      if (!map_row) {
        EXPECT_EQ(object_slots[0].shape, kind_shapes[step % 2]) << step;
        EXPECT_EQ(object_slots[1].x, 624) << step;
        EXPECT_EQ(object_slots[1].shape, kind_shapes[2 + step % 2]) << step;
      }
      EXPECT_EQ(race.goal, step == c.steps_to_goal ? 1 : 0) << c.rows << " rows, step " << step;
    }
    EXPECT_EQ(signal_text(), "GOAL!");
  }
}

struct SnowCase {
  std::vector<int16_t> snow;  // snow pixels on the skier's line, elsewhere a wall
  int16_t distance;
};

class SnowTest : public RaceFrameTest, public ::testing::WithParamInterface<SnowCase> {};

// The search goes outward from 320 in steps of two, and the push is a quarter of the distance,
// rounded down: 80 moves x to 340, and -318 >> 2 = -80 moves it to 240.
TEST_P(SnowTest, OffTheSnowTheSkierStopsAndIsPushedTowardTheNearestSnow) {
  fill_band(Line{150}, 16, 14, 0xFF);
  for (int16_t x : GetParam().snow) fill_span(PixelX{x}, Line{158}, PixelX{x}, 7, 0xFF);
  EXPECT_EQ(snow_distance(320, 158), GetParam().distance);
  race.x = 320;
  race.speed = 100;
  test_snow(race);
  EXPECT_EQ(race.x, 320 + (GetParam().distance >> 2));
  EXPECT_EQ(race.speed, 0);
  EXPECT_EQ(race.off_snow, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnowTest,
    ::testing::Values(SnowCase{{322}, 2},        // 2 >> 2: no push this frame
                      SnowCase{{318}, -2},       // -2 >> 2 = -1
                      SnowCase{{318, 322}, -2},  // a tie goes left
                      SnowCase{{316, 322}, 2},   // nearer wins
                      SnowCase{{321, 400}, 80},  // steps of two pass over 321
                      SnowCase{{20}, -300},      // far to the left
                      SnowCase{{}, 320},         // none: first position past the right edge
                      SnowCase{{2}, -318},
                      SnowCase{{0}, 320}));  // the right edge is passed before pixel 0 is seen

TEST_F(RaceFrameTest, OnTheSnowNothingChanges) {
  fill_band(Line{150}, 16, 14, 0xFF);
  fill_span(PixelX{320}, Line{158}, PixelX{320}, 7, 0xFF);
  // The only snow pixel is at 320 while x is 321: the test reads the screen's middle column, where
  // the skier stands, not column x. off_snow starts at 1 to show that it is cleared.
  race.x = 321;
  race.speed = 100;
  race.off_snow = 1;
  test_snow(race);
  EXPECT_EQ(race.x, 321);
  EXPECT_EQ(race.speed, 100);
  EXPECT_EQ(race.off_snow, 0);
}

// Count 1 writes the blanks and goes to 0; there the count stays and nothing more is drawn.
TEST_F(RaceFrameTest, CountdownShowsTheSignalWithTheCountBeforeItsStep) {
  const struct {
    int16_t countdown, after;
    const char* shown;
  } cases[] = {{300, 299, "READY"},
               {120, 119, " GO! "},
               {1, 0, "     "},
               {0, 0, "~~~~~"},
               {200, 199, "~~~~~"}};
  for (const auto& c : cases) {
    std::memset(&pc98().text, 0, sizeof(TextState));
    race.countdown = c.countdown;
    count_down(race);
    EXPECT_EQ(race.countdown, c.after);
    EXPECT_EQ(signal_text(), c.shown) << c.countdown;
  }
}

// Before the goal runout is left alone. After it, the call that brings runout to 0 returns true,
// so a value of 2 ends on the second call.
TEST_F(RaceFrameTest, RunOutCountsOnlyAfterTheGoal) {
  race.runout = 2;
  EXPECT_FALSE(run_out(race));
  EXPECT_EQ(race.runout, 2);
  race.goal = 1;
  EXPECT_FALSE(run_out(race));
  EXPECT_EQ(race.runout, 1);
  EXPECT_TRUE(run_out(race));
  EXPECT_EQ(race.runout, 0);
}

}  // namespace
