// Whole races on the stand-in: the frame clock and the mouse running, input given at
// retraces, the text screen and the pages read at every retrace.
#include "race/race.h"

#include <gtest/gtest.h>

#include "graphics/palette.h"
#include "race/race_clock.h"
#include "race/race_support.h"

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
