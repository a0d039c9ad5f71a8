// How a frame goes to the screen, and what each synced present tells of the display's blank.
#include "host/window/present_pacing.h"

#include <cmath>

// A period of zero or less, which the window passes when the refresh rate is unknown, becomes 1/60
// s, so that synced_end has a period to divide by.
PresentPacing::PresentPacing(bool vsync, double display_period)
    : vsync_(vsync), period_(display_period > 0 ? display_period : 1.0 / 60) {}

double PresentPacing::synced_end(double now) const {
  if (sighted_ && now >= blank_ && now - blank_ <= SIGHTING_LIFETIME) {
    // At 60 Hz with a blank at 10.000 and now at 10.040, 2.4 periods have passed: floor gives 2,
    // one more makes 3, hence 10.050.
    return blank_ + (std::floor((now - blank_) / period_) + 1) * period_;
  }
  return now + period_;
}

PresentWay PresentPacing::choose(double now, double next_retrace, bool dropped_before) const {
  if (!vsync_) return PresentWay::at_once;
  if (synced_end(now) + SPARE <= next_retrace) return PresentWay::synced;
  return dropped_before ? PresentWay::at_once : PresentWay::later;
}

void PresentPacing::presented(PresentWay way, double start, double end, double next_retrace) {
  if (way != PresentWay::synced) return;
  if (end > next_retrace) {
    sighted_ = false;
    if (++overruns_ >= OVERRUNS_TO_GIVE_UP) vsync_ = false;
    return;
  }
  overruns_ = 0;
  if (end - start >= WAITED_SHARE * period_) {
    sighted_ = true;
    blank_ = end;
    quick_returns_ = 0;
  } else if (++quick_returns_ >= QUICK_RETURNS_TO_GIVE_UP) {
    // No method turns the sync on again: that takes a new PresentPacing, as watch_display makes.
    vsync_ = false;
  }
}
