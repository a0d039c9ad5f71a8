// The page's body: the picture handed to the canvas, the page's input handed to the machine
// at its hooks, and the machine's waits given to the browser.
#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/picture/monitor.h"
#include "host/picture/picture_inputs.h"
#include "host/run/session.h"
#include "host/web/web_input.h"
#include "platform/pc98/clock.h"

// The page's script (web/page.js) takes the pointer and draws the pixels at its next
// animation frame; the buffer stays untouched until the next picture, by which time the
// browser has run that frame or will take the newer picture instead.
EM_JS(void, page_show_frame, (const uint32_t* pixels), { Module.talmorixPage.frame(pixels); });

// The page's sleep: the browser's turn until a timer fires after `ms` or the page's input
// wakes it (web/input.js calls Module.talmorixWake after each event it hands over); the page
// counts its wakes. True when the input woke it.
//
// A paused page (a hidden tab, a window without the focus, the player's pause) holds the
// sleep until the player comes back: the machine does not run meanwhile, and its clock, far
// behind the wall when the sleep ends, lets that time go (platform/pc98/clock.cpp), so the
// program goes on from where it stood, as if the machine had never been away.
EM_ASYNC_JS(int, page_sleep, (unsigned ms), {
  const woken = await new Promise(function(resolve) {
    const timer = setTimeout(
        function() { resolve(false); }, ms);
    Module.talmorixWake = function() {
      clearTimeout(timer);
      resolve(true);
    };
  });
  Module.talmorixWake = null;
  const held = Module.talmorixPage.held();
  if (held) await held;
  Module.talmorixPage.woke(woken);
  return woken ? 1 : 0;
});

// The page stores its kept runs (docs/page.md, "Kept runs"): told of each file complete in
// /runs and of each removed from it.
EM_JS(void, page_run_kept, (const char* name), {
  if (Module.talmorixRunKept) Module.talmorixRunKept(UTF8ToString(name));
});
EM_JS(void, page_run_removed, (const char* name), {
  if (Module.talmorixRunRemoved) Module.talmorixRunRemoved(UTF8ToString(name));
});

// The drawing below a port write's safe point is built without the unwinding's bookkeeping
// (web.cmake): a sleep there would unwind through it and wreck the program's stack. It cannot
// happen (the clock does not pace there, the hooks ask for a wait point instead); should it
// ever, the page stops at once and says why, rather than run on corrupted.
void page_may_sleep() {
  if (machine_may_wait()) return;
  std::fputs("talmorix: the page was asked to sleep inside a port write, where it cannot\n",
             stderr);
  std::abort();
}

namespace {

constexpr const char* RUNS_DIRECTORY = "/runs";

using SteadyClock = std::chrono::steady_clock;

// The pixels the page's canvas takes, kept between pictures.
class Canvas {
 public:
  void show(Monitor& monitor) {
    monitor.draw(pixels_.data());
    // Canvas pixels are red, green, blue, alpha in memory order; the monitor's are
    // 0xFFRRGGBB words, which a little-endian machine stores blue first.
    for (uint32_t& p : pixels_) p = (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
    page_show_frame(pixels_.data());
  }

 private:
  std::vector<uint32_t> pixels_ = std::vector<uint32_t>(MONITOR_PIXELS);
};

Canvas& canvas() {
  static Canvas one;
  return one;
}

// A body with input of its own: the page's mouse and keys reach the machine beside the
// script's player, and the machine stays on when the script is used up.
class Page : public HostBody {
 public:
  Page() : HostBody({.virtual_time = false, .power_off_when_script_used_up = false}) {}

  // The first picture, before the program has drawn anything.
  void before_start() override { take_frame(); }

  // The moment the monitor takes its picture: the script's next step, the page's keys so
  // far, then the frame.
  void on_retrace(uint64_t k) override {
    HostBody::on_retrace(k);
    web_input().on_retrace(k, due());
    if (take_frame()) {
      still_retraces_ = 0;
    } else if (still_retraces_ < STILL_RETRACES) {
      ++still_retraces_;
    }
    // A machine that runs late never waits, and the page would stop answering: it still
    // gives the browser its turn this often, at the first moment the machine may wait (a
    // retrace that falls in a port write's safe point cannot).
    if (SteadyClock::now() - last_yield_ >= MAX_BUSY) machine_ask_wait_point();
  }

  // Unless a wait has given the browser its turn since.
  void on_wait_point() override {
    if (SteadyClock::now() - last_yield_ >= MAX_BUSY) give_way(0);
  }

  void on_mouse_tick(uint64_t j) override {
    HostBody::on_mouse_tick(j);
    web_input().on_mouse_tick(j, due());
  }

  // The page wakes at retraces only: the ticks between two retraces run together when the
  // second one is due, each taking the input that came before its own moment (web_input.h),
  // so the machine does what it would do woken at every tick, and the picture, taken at the
  // retrace, is not later. A wake is a browser task, a timer and an unwinding and rewinding
  // of the program's stack, and it costs the tab more than the work done in it.
  //
  // A picture that has stood still for a second, with no input meanwhile, wakes the page
  // only every STILL_WAKE_RETRACES retraces: what the program does in between runs at the
  // wake, on the machine's clock as ever, and the page's input wakes it at once. Only a
  // picture the program changes of its own accord after such a stillness shows later, by
  // up to STILL_WAKE_RETRACES - 1 retraces, once.
  //
  // The browser's timers count whole milliseconds: rounding up wakes the machine at its
  // moment or just after. Timers set from timers wait at least 4 ms (more when the browser
  // is busy or the tab hidden).
  void wait_until(double t) override {
    uint64_t retraces = still_retraces_ >= STILL_RETRACES ? STILL_WAKE_RETRACES : 1;
    auto target = on_the_wall(std::max(t, machine_retrace_time(machine_retraces() + retraces)));
    double left_ms = std::chrono::duration<double, std::milli>(target - SteadyClock::now()).count();
    if (left_ms > 0) give_way(static_cast<unsigned>(std::ceil(left_ms)));
  }

 private:
  static constexpr auto MAX_BUSY = std::chrono::milliseconds(50);
  static constexpr uint64_t STILL_RETRACES = 56;  // a second
  static constexpr uint64_t STILL_WAKE_RETRACES = 4;

  // Machine time t on the host's steady clock.
  static SteadyClock::time_point on_the_wall(double t) {
    return machine_wall_origin() +
           std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(t));
  }
  // What came before this moment came before the machine's present.
  static SteadyClock::time_point due() { return on_the_wall(machine_now()); }

  // True when the picture can have changed, and then it goes to the canvas.
  bool take_frame() {
    if (!inputs_->changed()) return false;
    canvas().show(monitor());
    return true;
  }
  // Input that ends the sleep ends the stillness too.
  void give_way(unsigned ms) {
    page_may_sleep();
    if (page_sleep(ms) != 0) still_retraces_ = 0;
    last_yield_ = SteadyClock::now();
  }

  std::unique_ptr<PictureInputs> inputs_ = std::make_unique<PictureInputs>();
  SteadyClock::time_point last_yield_ = SteadyClock::now();
  uint64_t still_retraces_ = 0;  // since the picture last changed or input last came
};

}  // namespace

int run_web(const HostOptions& options, std::optional<Script> script, ProgramEntry entry) {
  Page page;
  // The page's own games keep their ranked races; a script's replay keeps none.
  HostOptions played = options;
  if (played.keep_runs.empty() && played.script.empty()) played.keep_runs = RUNS_DIRECTORY;
  set_kept_runs_observer([](const std::string& name, bool kept) {
    (kept ? page_run_kept : page_run_removed)(name.c_str());
  });
  return run_session(played, std::move(script), entry, page);
}

void web_show_picture() {
  Monitor monitor;
  canvas().show(monitor);
}

void web_show_monitor(Monitor& monitor) { canvas().show(monitor); }
