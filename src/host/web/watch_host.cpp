// The watch body: the virtual clock's machine, paced by the host at its retraces.
#include "host/web/watch_host.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>

#include "host/picture/picture_inputs.h"
#include "host/run/session.h"
#include "host/web/web_host.h"
#include "platform/pc98/clock.h"

// Where the run stands, for the line below the picture: a plain call, no wait.
EM_JS(void, watch_at, (double retrace), { Module.talmorixWatch.at(retrace); });

// The browser's turn for `ms` milliseconds, or until the viewer touches a control
// (web/watch.js calls Module.talmorixWatch.wake then); ms < 0 waits for the control alone.
EM_ASYNC_JS(void, watch_sleep, (int ms), {
  await new Promise(function(resolve) {
    const timer = ms >= 0 ? setTimeout(resolve, ms) : null;
    Module.talmorixWatch.wake = function() {
      if (timer) clearTimeout(timer);
      resolve();
    };
  });
  Module.talmorixWatch.wake = null;
});

EM_JS(void, watch_wake, (), {
  if (Module.talmorixWatch.wake) Module.talmorixWatch.wake();
});

namespace {

using SteadyClock = std::chrono::steady_clock;

struct Controls {
  bool paused = false;
  int speed = 1;
  int steps = 0;        // retraces let through the pause, still to go
  bool changed = true;  // the pace starts afresh from the present retrace
};
Controls controls;

class Watch : public HostBody {
 public:
  Watch() : HostBody({.virtual_time = true, .power_off_when_script_used_up = true}) {}

  void before_start() override { show(); }

  // The script's step, the picture, and then the wait for this retrace's wall moment: the
  // machine runs on to the next retrace only once it is due.
  void on_retrace(uint64_t k) override {
    HostBody::on_retrace(k);
    watch_at(static_cast<double>(k));
    if (inputs_->changed()) {
      dirty_ = true;
      // A picture a display frame at most: the machine at 8x makes far more than it shows.
      if (SteadyClock::now() - shown_at_ >= SHOW_EVERY) show();
    }
    // The hold waits, which a retrace in a port write's safe point may not: it comes at the
    // first safe point that may, for every retrace since the last hold.
    retraces_to_hold_ = k;
    machine_ask_wait_point();
  }

  void on_wait_point() override {
    while (retraces_held_ < retraces_to_hold_) hold(++retraces_held_);
  }

 private:
  static constexpr auto SHOW_EVERY = std::chrono::milliseconds(15);
  static constexpr auto MAX_BUSY = std::chrono::milliseconds(50);

  void show() {
    web_show_monitor(monitor());
    dirty_ = false;
    shown_at_ = SteadyClock::now();
  }

  void sleep(int ms) {
    if (dirty_) show();
    page_may_sleep();
    watch_sleep(ms);
    last_yield_ = SteadyClock::now();
  }

  void hold(uint64_t k) {
    const double machine = machine_retrace_time(k);
    for (;;) {
      if (controls.changed) {
        controls.changed = false;
        anchor_wall_ = SteadyClock::now();
        anchor_machine_ = machine;
      }
      if (controls.paused) {
        if (controls.steps > 0) {
          --controls.steps;
          if (dirty_) show();
          return;
        }
        sleep(-1);
        controls.changed = true;
        continue;
      }
      auto due = anchor_wall_ +
                 std::chrono::duration_cast<SteadyClock::duration>(
                     std::chrono::duration<double>((machine - anchor_machine_) / controls.speed));
      auto now = SteadyClock::now();
      if (due > now) {
        sleep(static_cast<int>(
            std::ceil(std::chrono::duration<double, std::milli>(due - now).count())));
        continue;
      }
      // A machine behind the wall (a slow device at 8x) runs on without waiting, and lets the
      // lost time go rather than racing to catch up; the page still answers.
      if (now - due > MAX_BUSY) controls.changed = true;
      if (now - last_yield_ >= MAX_BUSY) sleep(0);
      return;
    }
  }

  std::unique_ptr<PictureInputs> inputs_ = std::make_unique<PictureInputs>();
  bool dirty_ = false;
  SteadyClock::time_point shown_at_{};
  SteadyClock::time_point last_yield_ = SteadyClock::now();
  SteadyClock::time_point anchor_wall_ = SteadyClock::now();
  double anchor_machine_ = 0;
  uint64_t retraces_to_hold_ = 0;  // the last retrace seen
  uint64_t retraces_held_ = 0;
};

}  // namespace

int run_watch(const HostOptions& options, Script script, ProgramEntry entry) {
  Watch watch;
  int status = run_session(options, std::move(script), entry, watch);
  web_show_picture();
  return status;
}

void watch_control(bool paused, int speed) {
  controls.paused = paused;
  controls.speed = std::clamp(speed, 1, 64);
  controls.changed = true;
  watch_wake();
}

void watch_step() {
  ++controls.steps;
  watch_wake();
}
