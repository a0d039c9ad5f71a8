// The page's body: the picture handed to the canvas, the page's input handed to the machine
// at its hooks, and the machine's waits given to the browser.
#include "host/web/web_host.h"

#include <emscripten.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "host/monitor.h"
#include "host/picture_inputs.h"
#include "host/session.h"
#include "host/web/web_input.h"

// The page's script (web/page.js) takes the pointer and draws the pixels at its next
// animation frame; the buffer stays untouched until the next picture, by which time the
// browser has run that frame or will take the newer picture instead.
EM_JS(void, page_show_frame, (const uint32_t* pixels), { Module.talmorixPage.frame(pixels); });

namespace {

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
    web_input().on_retrace(k);
    take_frame();
    // A machine that runs late never waits, and the page would stop answering: it still
    // gives the browser its turn this often.
    if (SteadyClock::now() - last_yield_ >= MAX_BUSY) give_way(0);
  }

  void on_mouse_tick(uint64_t j) override {
    HostBody::on_mouse_tick(j);
    web_input().on_mouse_tick(j);
  }

  // The browser's timers count whole milliseconds: rounding up wakes the machine once per
  // event. Timers set from timers wait at least 4 ms, so events closer than that are run
  // together, up to 4 ms late (more when the browser is busy or the tab hidden); a page that
  // resumed in a fresh task each time to dodge that costs the tab a third more processor time
  // for no difference the program can count in retraces.
  void wait_until(double t) override {
    auto target =
        machine_wall_origin() +
        std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(t));
    double left_ms = std::chrono::duration<double, std::milli>(target - SteadyClock::now()).count();
    if (left_ms > 0) give_way(static_cast<unsigned>(std::ceil(left_ms)));
  }

 private:
  static constexpr auto MAX_BUSY = std::chrono::milliseconds(50);

  void take_frame() {
    if (inputs_->changed()) canvas().show(monitor());
  }
  void give_way(unsigned ms) {
    emscripten_sleep(ms);
    last_yield_ = SteadyClock::now();
  }

  std::unique_ptr<PictureInputs> inputs_ = std::make_unique<PictureInputs>();
  SteadyClock::time_point last_yield_ = SteadyClock::now();
};

}  // namespace

int run_web(const HostOptions& options, std::optional<Script> script, ProgramEntry entry) {
  Page page;
  return run_session(options, std::move(script), entry, page);
}

void web_show_picture() {
  Monitor monitor;
  canvas().show(monitor);
}
