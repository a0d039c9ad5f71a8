// The watch's decisions, key by key: plain state, without SDL, so that it is tested without
// a display.
#include "host/window/watch_controls.h"

#include <cmath>
#include <cstdio>

namespace {

// "2:51.03": machine seconds as minutes, seconds and hundredths (cut, not rounded, so that
// the time shown never runs ahead of the retrace).
std::string clock_text(double seconds) {
  const auto hundredths = static_cast<uint64_t>(std::floor(seconds * 100));
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu.%02llu",
                static_cast<unsigned long long>(hundredths / 6000),
                static_cast<unsigned long long>(hundredths / 100 % 60),
                static_cast<unsigned long long>(hundredths % 100));
  return text;
}

}  // namespace

void WatchControls::press(WatchKey key) {
  if (help_) {
    // The help takes its own keys away; the others wait until it is gone.
    if (key == WatchKey::help || key == WatchKey::close) help_ = false;
    return;
  }
  switch (key) {
    case WatchKey::pause:
      if (!over_) paused_ = !paused_;
      steps_ = 0;
      break;
    case WatchKey::faster: speed_ = speed_ < FASTEST ? speed_ * 2 : FASTEST; break;
    case WatchKey::slower: speed_ = speed_ > 1 ? speed_ / 2 : 1; break;
    case WatchKey::speed_1: speed_ = 1; break;
    case WatchKey::speed_2: speed_ = 2; break;
    case WatchKey::speed_4: speed_ = 4; break;
    case WatchKey::speed_8: speed_ = 8; break;
    case WatchKey::step:
      if (over_) break;
      if (paused_) {
        ++steps_;
      } else {
        paused_ = true;  // held at the next retrace: the frame after the one shown
        steps_ = 1;
      }
      break;
    case WatchKey::restart: restart_asked_ = true; break;
    case WatchKey::help: help_ = true; break;
    case WatchKey::close: close_asked_ = true; break;
  }
}

void WatchControls::retrace_passed() {
  if (paused_ && steps_ > 0) --steps_;
}

void WatchControls::restarted() {
  paused_ = false;
  steps_ = 0;
  over_ = false;
  restart_asked_ = false;
}

std::string WatchControls::status(uint64_t retrace, uint64_t total, double refresh_hz) const {
  std::string text = clock_text(static_cast<double>(retrace) / refresh_hz);
  if (total != 0) text += " / " + clock_text(static_cast<double>(total) / refresh_hz);
  text += ", retrace " + std::to_string(retrace);
  if (total != 0) text += " of " + std::to_string(total);
  text += ", " + std::to_string(speed_) + "x";
  if (over_) {
    text += ", the run is over";
  } else if (paused_) {
    text += ", paused";
  }
  return text;
}
