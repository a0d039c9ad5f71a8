// The watch's controls as the window drives them: keys in, and at each retrace whether the
// machine holds; the speed it runs at and where the run stands, as the title says it.
#include "host/window/watch_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs `retraces` retraces as the window does: the step taken, then asked whether it holds.
// Returns how many ran before the machine held (all of them when it never did).
int run_until_held(WatchControls& controls, int retraces) {
  for (int k = 0; k < retraces; ++k) {
    controls.retrace_passed();
    if (controls.holds()) return k + 1;
  }
  return retraces;
}

TEST(WatchControls, TheSpeedGoesByDoublingsBetweenTheMachinesOwnAndEightTimes) {
  using K = WatchKey;
  const struct {
    std::vector<WatchKey> keys;
    int speed;
  } Cases[] = {
      {{}, 1},
      {{K::faster}, 2},
      {{K::faster, K::faster, K::faster, K::faster, K::faster}, 8},
      {{K::speed_8, K::slower}, 4},
      {{K::slower, K::slower}, 1},
      {{K::speed_4, K::speed_2}, 2},
      {{K::speed_8, K::speed_1}, 1},
      {{K::speed_2, K::pause, K::faster}, 4},  // paused, the speed still set
  };
  for (const auto& c : Cases) {
    WatchControls controls;
    for (WatchKey key : c.keys) controls.press(key);
    EXPECT_EQ(controls.speed(), c.speed) << c.keys.size() << " keys";
  }
}

TEST(WatchControls, PauseHoldsAndAStepRunsOneRetraceBeforeHoldingAgain) {
  WatchControls controls;
  EXPECT_EQ(run_until_held(controls, 100), 100) << "a run that is not paused never holds";
  controls.press(WatchKey::pause);
  EXPECT_TRUE(controls.holds());
  controls.press(WatchKey::step);
  EXPECT_FALSE(controls.holds()) << "a step lets the machine go";
  EXPECT_EQ(run_until_held(controls, 100), 1);
  for (int i = 0; i < 3; ++i) controls.press(WatchKey::step);
  EXPECT_EQ(run_until_held(controls, 100), 3) << "three steps, three retraces";
  controls.press(WatchKey::pause);
  EXPECT_EQ(run_until_held(controls, 100), 100) << "going on runs freely";
  // A step while running holds at the next retrace, and the pause shows.
  controls.press(WatchKey::step);
  EXPECT_EQ(run_until_held(controls, 100), 1);
  EXPECT_TRUE(controls.paused());
  // Steps asked and then a pause and a resume: the pause forgets them.
  controls.press(WatchKey::step);
  controls.press(WatchKey::step);
  controls.press(WatchKey::pause);
  controls.press(WatchKey::pause);
  EXPECT_TRUE(controls.holds());
}

TEST(WatchControls, TheHelpHoldsAndTakesItsKeysAway) {
  WatchControls controls;
  controls.press(WatchKey::help);
  EXPECT_TRUE(controls.holds());
  for (WatchKey key : {WatchKey::faster, WatchKey::pause, WatchKey::restart, WatchKey::step}) {
    controls.press(key);
  }
  EXPECT_EQ(controls.speed(), 1);
  EXPECT_FALSE(controls.paused());
  EXPECT_FALSE(controls.stops());
  controls.press(WatchKey::close);  // Escape takes the help away, and watching goes on
  EXPECT_FALSE(controls.help());
  EXPECT_FALSE(controls.close_asked());
  EXPECT_FALSE(controls.holds());
  controls.press(WatchKey::close);
  EXPECT_TRUE(controls.stops());
}

TEST(WatchControls, TheRunsEndHoldsUntilARestartWhichRunsAtTheSpeedChosen) {
  WatchControls controls;
  controls.press(WatchKey::speed_4);
  controls.press(WatchKey::pause);
  controls.run_ended();
  EXPECT_TRUE(controls.holds());
  controls.press(WatchKey::pause);
  controls.press(WatchKey::step);
  EXPECT_TRUE(controls.holds()) << "neither the pause nor a step leaves the run's end";
  EXPECT_FALSE(controls.stops());
  controls.press(WatchKey::restart);
  EXPECT_TRUE(controls.stops());
  EXPECT_TRUE(controls.restart_asked());
  controls.restarted();
  EXPECT_FALSE(controls.stops());
  EXPECT_FALSE(controls.holds());
  EXPECT_EQ(controls.speed(), 4);
  // Closing ends watching from anywhere, the window's closing even over the help.
  controls.press(WatchKey::help);
  controls.close();
  EXPECT_TRUE(controls.close_asked());
}

TEST(WatchControls, TheStatusSaysWhereTheRunStands) {
  WatchControls controls;
  EXPECT_EQ(controls.status(0, 0, 50), "0:00.00, retrace 0, 1x");
  controls.press(WatchKey::speed_4);
  controls.press(WatchKey::pause);
  // 2530 retraces at 60 Hz: 42.1666 s, cut to 42.16; 10270: 171.1666 s.
  EXPECT_EQ(controls.status(2530, 10270, 60),
            "0:42.16 / 2:51.16, retrace 2530 of 10270, 4x, paused");
  controls.run_ended();
  EXPECT_EQ(controls.status(10270, 10270, 60),
            "2:51.16 / 2:51.16, retrace 10270 of 10270, 4x, the run is over");
  EXPECT_EQ(controls.status(3600 * 50, 0, 50).substr(0, 8), "60:00.00");
}

}  // namespace
