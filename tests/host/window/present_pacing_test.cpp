// The window's choice of how to put a frame on the screen without holding up the machine.
#include <gtest/gtest.h>

#include "host/window/present_pacing.h"

namespace {

constexpr double PERIOD = 1.0 / 60;
constexpr double SPARE = PresentPacing::SPARE;

const char* name(PresentWay way) {
  switch (way) {
    case PresentWay::synced: return "synced";
    case PresentWay::at_once: return "at_once";
    case PresentWay::later: return "later";
  }
  return "?";
}

TEST(PresentPacing, WithoutASightingTheWholePeriodIsAllowedFor) {
  struct Case {
    double now, next_retrace;
    bool dropped_before;
    PresentWay way;
  };
  const Case cases[] = {
      {1.0, 1.0 + PERIOD + SPARE, false, PresentWay::synced},
      {1.0, 1.0 + PERIOD + SPARE - 0.0001, false, PresentWay::later},
      {1.0, 1.0 + PERIOD + SPARE - 0.0001, true, PresentWay::at_once},
      {1.0, 1.001, false, PresentWay::later},
  };
  for (const Case& c : cases) {
    PresentPacing pacing(true, PERIOD);
    EXPECT_STREQ(name(pacing.choose(c.now, c.next_retrace, c.dropped_before)), name(c.way))
        << c.now << " " << c.next_retrace << " " << c.dropped_before;
  }
}

TEST(PresentPacing, WithoutVsyncEveryFrameGoesOutAtOnce) {
  PresentPacing pacing(false, PERIOD);
  EXPECT_EQ(pacing.choose(1.0, 2.0, false), PresentWay::at_once);
  EXPECT_EQ(pacing.choose(1.0, 1.0001, false), PresentWay::at_once);
}

TEST(PresentPacing, ASyncedPresentThatWaitedShowsWhereTheBlanksFall) {
  PresentPacing pacing(true, PERIOD);
  pacing.presented(PresentWay::synced, 0.990, 1.0, 1.01);  // waited 10 ms: a blank at 1.0
  struct Case {
    double now, end;
  };
  const Case cases[] = {
      {1.0005, 1.0 + PERIOD},
      {1.0 + PERIOD - 0.0001, 1.0 + PERIOD},
      {1.0 + PERIOD + 0.0001, 1.0 + 2 * PERIOD},
      {1.21, 1.0 + 13 * PERIOD},
      {1.0 + PresentPacing::SIGHTING_LIFETIME + 0.01,
       1.0 + PresentPacing::SIGHTING_LIFETIME + 0.01 + PERIOD},  // too old: the whole period
  };
  for (const Case& c : cases) EXPECT_NEAR(pacing.synced_end(c.now), c.end, 1e-9) << c.now;
  // 5 ms into the period, a retrace 13 ms on: the blank 11.7 ms on fits, a period would not.
  EXPECT_EQ(pacing.choose(1.005, 1.018, false), PresentWay::synced);
  EXPECT_EQ(pacing.choose(1.005, 1.017, false), PresentWay::later);
}

TEST(PresentPacing, APresentThatReturnedAtOnceShowsNoBlank) {
  PresentPacing pacing(true, PERIOD);
  pacing.presented(PresentWay::synced, 0.999, 1.0, 1.01);
  EXPECT_NEAR(pacing.synced_end(1.005), 1.005 + PERIOD, 1e-9);
  pacing.presented(PresentWay::at_once, 0.990, 1.0, 1.01);  // an unsynced present says nothing
  EXPECT_NEAR(pacing.synced_end(1.005), 1.005 + PERIOD, 1e-9);
}

// Whether the pacing still syncs a present that has a whole second to spare.
bool syncs(const PresentPacing& pacing) {
  return pacing.choose(0.0, 1.0, false) == PresentWay::synced;
}

TEST(PresentPacing, OverrunsForgetTheBlankAndInARowGiveUpTheSync) {
  PresentPacing pacing(true, PERIOD);
  pacing.presented(PresentWay::synced, 0.990, 1.0, 1.01);
  pacing.presented(PresentWay::synced, 1.005, 1.03, 1.02);  // returned after its retrace
  EXPECT_NEAR(pacing.synced_end(1.04), 1.04 + PERIOD, 1e-9);
  EXPECT_TRUE(syncs(pacing));
  pacing.presented(PresentWay::synced, 1.1, 1.105, 1.2);  // on time: the count starts again
  for (int i = 1; i < PresentPacing::OVERRUNS_TO_GIVE_UP; ++i) {
    pacing.presented(PresentWay::synced, 1.0 + i, 1.05 + i, 1.02 + i);
    EXPECT_TRUE(syncs(pacing)) << i;
  }
  pacing.presented(PresentWay::synced, 5.0, 5.05, 5.02);
  EXPECT_FALSE(syncs(pacing));
  EXPECT_EQ(pacing.choose(6.0, 7.0, false), PresentWay::at_once);
}

// Xvfb's software renderer says it syncs and returns at once: after enough such presents in
// a row every frame goes out at once, and one present that waited starts the count again.
TEST(PresentPacing, SyncedPresentsThatNeverWaitGiveUpTheSync) {
  PresentPacing pacing(true, PERIOD);
  const double quick = 0.2 * PERIOD, waited = 0.5 * PERIOD;
  double t = 1.0;
  auto present = [&](double took) {
    pacing.presented(PresentWay::synced, t, t + took, t + 1);
    t += 1;
  };
  for (int i = 1; i < PresentPacing::QUICK_RETURNS_TO_GIVE_UP; ++i) present(quick);
  present(waited);
  for (int i = 1; i < PresentPacing::QUICK_RETURNS_TO_GIVE_UP; ++i) {
    present(quick);
    EXPECT_TRUE(syncs(pacing)) << i;
  }
  present(quick);
  EXPECT_FALSE(syncs(pacing));
  EXPECT_EQ(pacing.choose(t, t + 1, false), PresentWay::at_once);
}

}  // namespace
