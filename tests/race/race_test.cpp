// Whole races on the stand-in: the frame clock and the mouse running, input given at
// retraces, the text screen and the pages read at every retrace.
#include "race/race.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "graphics/display.h"
#include "graphics/fill.h"
#include "graphics/palette.h"
#include "input/mouse.h"
#include "race/objects.h"
#include "race/race_clock.h"
#include "race/race_support.h"
#include "text/text_screen.h"

namespace {

using RaceLoopTest = RaceTest;

TEST_F(RaceLoopTest, AStraightRunDownSixtyBlankRowsFinishesAtFiveSecondsEight) {
  TestCourse course = blank_course(60);
  RaceRun run;
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(RaceClock.minutes, 0);
  EXPECT_EQ(RaceClock.seconds, 5);
  EXPECT_EQ(RaceClock.hundredths, 8);
  // The goal is shown, the clock stands from there, and the race ends 182 frames later.
  const uint64_t goal = run.first_shot_with_signal("GOAL!");
  ASSERT_GT(goal, 0u);
  EXPECT_EQ(run.shots[goal].clock, "  :05;08");
  EXPECT_EQ(run.shots[goal + 180].clock, "  :05;08");
  EXPECT_EQ(run.first_shot_without_clock(), goal + 181);
}

TEST_F(RaceLoopTest, TheStartSignalAndTheClockFollowTheCountdown) {
  TestCourse course = blank_course(200);
  RaceRun run;
  run.actions[310] = [] { key_matrix_set(KEY_ESC, true); };
  EXPECT_EQ(run.run(), 182);
  const struct {
    uint64_t frame;
    const char* signal;
    const char* clock;
  } frames[] = {
      {1, "READY", "  :00;00"},   {180, "READY", "  :00;00"}, {181, " GO! ", "  :00;00"},
      {182, " GO! ", "  :00;02"}, {299, " GO! ", "  :02;36"}, {300, "     ", "  :02;38"},
      {301, "     ", "  :02;40"},
  };
  for (const auto& f : frames) {
    EXPECT_EQ(run.shots[f.frame].signal, f.signal) << f.frame;
    EXPECT_EQ(run.shots[f.frame].clock, f.clock) << f.frame;
  }
}

TEST_F(RaceLoopTest, EachFrameShowsThePageTheFrameBeforeDrew) {
  TestCourse course = blank_course(200);
  RaceRun run;
  run.actions[4] = [] { key_matrix_set(KEY_ESC, true); };
  run.run();
  for (uint64_t n = 1; n <= 4; ++n) {
    EXPECT_EQ(run.shots[n].display_page, (n - 1) % 2) << n;
    EXPECT_EQ(run.shots[n].draw_page, n % 2) << n;
  }
  // The end leaves both pages cleared, page 0 shown and drawn, and the palette black.
  EXPECT_EQ(pc98().graphics.display_page, 0);
  EXPECT_EQ(pc98().graphics.draw_page, 0);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(ShownPalette[i].green + ShownPalette[i].red + ShownPalette[i].blue, 0) << i;
  }
}

TEST_F(RaceLoopTest, AnObstacleAheadHoldsTheSkierUp) {
  // A barrier reaching from x = 288 to 352 across the skier's line on row 10.
  TestCourse blank = blank_course(60);
  RaceRun free_run;
  ASSERT_EQ(free_run.run(), 0);
  const RaceClockFields free_time = RaceClock;
  std::vector<std::string> rows(60, "");
  rows[10] = std::string(18, ' ') + "G";
  TestCourse course(rows);
  RaceRun run;
  EXPECT_EQ(run.run(), 0);
  const auto hundredths = [](const RaceClockFields& t) {
    return (t.minutes * 60 + t.seconds) * 100 + t.hundredths;
  };
  EXPECT_GT(hundredths(RaceClock), hundredths(free_time));
}

TEST_F(RaceLoopTest, TheLightChangesAtTwentyNineSeconds) {
  TestCourse course = blank_course(1000);
  RaceRun run;
  run.actions[2200] = [] { key_matrix_set(KEY_ESC, true); };
  EXPECT_EQ(run.run(), 182);
  const struct {
    const char* clock;
    uint8_t green, red, blue;
  } moments[] = {
      {"  :29;00", 15, 0, 15},  // RacePalette1 until the first step, 16 frames on
      {"  :29;30", 15, 0, 15}, {"  :29;32", 14, 0, 14}, {"  :34;10", 10, 14, 0},
      {"  :34;12", 10, 15, 0},  // the 256th frame writes RacePalette2 exactly
      {"  :35;30", 10, 15, 0}, {"  :35;32", 9, 14, 0},  // the next fade's first step, toward
                                                        // RacePalette3
  };
  for (const auto& m : moments) {
    const uint64_t n = run.first_shot_with_clock(m.clock);
    ASSERT_GT(n, 0u) << m.clock;
    EXPECT_EQ(run.shots[n].sky[0], m.green) << m.clock;
    EXPECT_EQ(run.shots[n].sky[1], m.red) << m.clock;
    EXPECT_EQ(run.shots[n].sky[2], m.blue) << m.clock;
  }
}

// (50, 130) lies on the nearer start wall at x = 272 (depth 50, colour 15), which covers
// the one behind it.
constexpr int16_t WALL_X = 50;
constexpr int16_t WALL_Y = 130;

TEST_F(RaceLoopTest, EveryRaceStartsWithAllObjectsDrawn) {
  TestCourse course = blank_course(60);
  draw_skip = 50;  // as a slow race before may have left it
  RaceRun run;
  int first_frame = -1;
  run.actions[1] = [&first_frame] { first_frame = pixel_colour_on(1, WALL_X, WALL_Y); };
  run.actions[2] = [] { key_matrix_set(KEY_ESC, true); };
  run.run();
  EXPECT_EQ(first_frame, 15);
}

TEST_F(RaceLoopTest, FramesLateForTheDisplayLeaveTheFarthestObjectsOutAndShowTheMark) {
  // A display so fast that no frame is ready by the next retrace.
  MachineConfig fast = quiet_config();
  fast.refresh_hz = 100000;
  start_machine(fast);
  TestCourse course = blank_course(60);
  RaceRun run;
  uint16_t skip = 0;
  uint16_t corner = 0;
  uint16_t corner_attribute = 0;
  int wall = -1;
  // The hook may come in the middle of a frame: the page shown is the last one finished.
  run.actions[500] = [&] {
    skip = draw_skip;
    corner = pc98().text.cells[0];
    corner_attribute = pc98().text.attributes[0];
    wall = pixel_colour_on(pc98().graphics.display_page, WALL_X, WALL_Y);
    key_matrix_set(KEY_ESC, true);
  };
  EXPECT_EQ(run.run(), 182);
  EXPECT_GT(skip, 0);
  EXPECT_EQ(corner, 0x2156);
  EXPECT_EQ(corner_attribute, ATTR_RED);
  EXPECT_EQ(wall, 7) << "the wall is left out; the snow shows";
}

TEST_F(RaceLoopTest, TheEndFadesToBlackFromTheColoursShownTwoRetracesAStep) {
  TestCourse course = blank_course(60);
  for (PaletteEntry& e : ShownPalette) e = PaletteEntry{0, 0, 0};  // a menu's fade left black
  RaceRun run;
  run.actions[10] = [] { key_matrix_set(KEY_ESC, true); };
  run.run();
  const uint64_t end = run.first_shot_without_clock();
  ASSERT_GT(end, 0u);
  // Sky green 15 (RacePalette1) falls by 15/16 a step, rounded down.
  const struct {
    uint64_t after_end;
    uint8_t green;
  } steps[] = {{0, 15}, {1, 14}, {2, 14}, {3, 13}, {15, 7}, {27, 1}, {29, 0}};
  for (const auto& s : steps) {
    ASSERT_LT(end + s.after_end, run.shots.size());
    EXPECT_EQ(run.shots[end + s.after_end].sky[0], s.green) << s.after_end;
  }
}

TEST_F(RaceLoopTest, MidCourseTheSceneIsSkySnowGroundAndTheStrip) {
  TestCourse course = blank_course(200);
  RaceRun run;
  struct Sample {
    int16_t x, y;
    int colour;
  };
  // The start objects have passed; the skier is at x = 320 between the two ground triangles.
  const Sample samples[] = {{320, 50, 5},  {0, 105, 5},    {0, 106, 14},  {0, 108, 14},
                            {0, 109, 7},   {99, 106, 14},  {100, 106, 7}, {639, 108, 14},
                            {639, 109, 7}, {540, 106, 14}, {539, 106, 7}, {320, 180, 7},
                            {320, 181, 0}, {0, 199, 0}};
  // What the last screen left: other limits for the mouse, the status bands below the snow.
  mouse_set(5, 5, 0, 0, 189, 39);
  for (int16_t page : {1, 0}) {
    draw_to_page(page);
    fill_band(Line{181}, 19, 3, 0xFF);
  }
  std::vector<int> seen;
  run.actions[420] = [&] {
    for (const Sample& s : samples) {
      seen.push_back(pixel_colour_on(pc98().graphics.display_page, s.x, s.y));
    }
    key_matrix_set(KEY_ESC, true);
  };
  EXPECT_EQ(run.run(), 182);
  ASSERT_EQ(seen.size(), std::size(samples));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], samples[i].colour) << samples[i].x << "," << samples[i].y;
  }
  // The race held the mouse at its own limits.
  EXPECT_EQ(MouseState.x_min, -40);
  EXPECT_EQ(MouseState.x_max, 40);
  EXPECT_EQ(MouseState.y_min, 0);
  EXPECT_EQ(MouseState.y_max, 0);
}

TEST_F(RaceLoopTest, TheSkierShowsThePoseOfItsHeading) {
  TestCourse course = blank_course(60);
  mouse_set(5, 5, 0, 0, 189, 39);  // as the last screen left it
  RaceRun run;
  int straight = -1;
  int turned = -1;
  run.actions[1] = [&] {
    straight = skier_pose_on(pc98().graphics.draw_page);
    mouse_move(100000, 0);  // reported 127 counts at every interrupt from now on
  };
  run.actions[10] = [&] {
    turned = skier_pose_on(pc98().graphics.draw_page);
    key_matrix_set(KEY_ESC, true);
  };
  run.run();
  EXPECT_EQ(straight, 16);
  EXPECT_EQ(turned, 31);  // heading 180: step 15
}

// The way of a mouse report to the screen, which the window's latency benchmark counts on:
// the frame that starts after retrace k reads the latest report, draws into the hidden page,
// and the flip after retrace k + 1 shows it, so the picture at retrace k + 2 is the first
// that depends on it. Frame n starts after retrace n - 1, so moves latched after retrace 200
// are read after retrace 201.
TEST_F(RaceLoopTest, AReportReadAfterARetraceFirstShowsTwoRetracesLater) {
  TestCourse course = blank_course(300);
  RaceRun run;
  std::map<uint64_t, int> shown;  // the pose on the shown page at each retrace
  for (uint64_t n = 200; n <= 204; ++n) {
    run.actions[n] = [&shown, n] {
      shown[n] = skier_pose_on(pc98().graphics.display_page);
      // More than the interface reports at once: every latch until the read has counts.
      if (n == 200) mouse_move(1000, 0);
      if (n == 204) key_matrix_set(KEY_ESC, true);
    };
  }
  run.run();
  EXPECT_EQ(shown[200], 16);
  EXPECT_EQ(shown[201], 16);
  EXPECT_EQ(shown[202], 16);
  EXPECT_NE(shown[203], 16);
}

class OneButtonTest : public RaceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OneButtonTest, OneButtonHeldDoesNotAbort) {
  TestCourse course = blank_course(60);
  RaceRun run;
  run.actions[5] = [] { mouse_button(GetParam(), true); };
  run.actions[50] = [] { key_matrix_set(KEY_ESC, true); };
  EXPECT_EQ(run.run(), 182);
  EXPECT_EQ(run.first_shot_without_clock(), 51u);
}

INSTANTIATE_TEST_SUITE_P(LeftOrRight, OneButtonTest, ::testing::Bool());

enum class Abort { Esc, BothButtons };

void press(Abort how) {
  if (how == Abort::Esc) {
    key_matrix_set(KEY_ESC, true);
  } else {
    mouse_button(true, true);
    mouse_button(false, true);
  }
}

class RaceAbortTest : public RaceTest, public ::testing::WithParamInterface<Abort> {};

struct EarlyAbort {
  Abort how;
  uint64_t at;  // before GO! or while running
};

class EarlyAbortTest : public RaceTest, public ::testing::WithParamInterface<EarlyAbort> {};

TEST_P(EarlyAbortTest, BeforeTheGoalReturns182) {
  TestCourse course = blank_course(60);
  RaceRun run;
  run.actions[GetParam().at] = [] { press(GetParam().how); };
  EXPECT_EQ(run.run(), 182);
  EXPECT_EQ(run.first_shot_with_signal("GOAL!"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, EarlyAbortTest,
                         ::testing::Values(EarlyAbort{Abort::Esc, 10}, EarlyAbort{Abort::Esc, 250},
                                           EarlyAbort{Abort::BothButtons, 10},
                                           EarlyAbort{Abort::BothButtons, 250}));

TEST_P(RaceAbortTest, DuringTheRunOutReturnsTheFramesLeft) {
  TestCourse course = blank_course(1);
  RaceRun run;
  // Wait for GOAL! to show, then abort 20 retraces later.
  uint64_t goal = 0;
  for (uint64_t n = 1; n < 2000; ++n) {
    run.actions[n] = [&run, &goal, n] {
      if (goal == 0 && run.shots[n].signal == "GOAL!") goal = n;
      if (goal != 0 && n == goal + 20) press(GetParam());
    };
  }
  const int16_t left = run.run();
  ASSERT_GT(goal, 0u);
  // Frames goal .. end - 1 each counted one frame of the run-out; the frame that saw the
  // abort left the loop before counting.
  const uint64_t end = run.first_shot_without_clock();
  EXPECT_EQ(left, 182 - static_cast<int16_t>(end - goal));
  EXPECT_GE(left, 1);
  EXPECT_LE(left, 181 - 20);
}

INSTANTIATE_TEST_SUITE_P(Ways, RaceAbortTest, ::testing::Values(Abort::Esc, Abort::BothButtons));

}  // namespace
