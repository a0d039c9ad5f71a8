#include "host/web/web_host.h"

#include <emscripten.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "host/monitor.h"
#include "host/picture_inputs.h"
#include "host/script_player.h"
#include "host/session.h"
#include "host/web/web_input.h"

// The page's script (web/page.js) takes the pointer and draws the pixels at its next
// animation frame; the buffer stays untouched until the next retrace, by which time the
// browser has run that frame or will take the newer picture instead.
EM_JS(void, page_show_frame, (const uint32_t* pixels), { Module.talmorixPage.frame(pixels); });

namespace {

using SteadyClock = std::chrono::steady_clock;

// Canvas pixels are red, green, blue, alpha in memory order; the monitor's are 0xFFRRGGBB
// words, which a little-endian machine stores blue first.
void to_canvas_order(std::vector<uint32_t>& pixels) {
  for (uint32_t& p : pixels) p = (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
}

class Screen {
 public:
  // Draws and hands over the picture when it can differ from the last one shown.
  void take_frame(bool always = false) {
    if (!inputs_->changed() && !always) return;
    monitor_.draw(pixels_.data());
    to_canvas_order(pixels_);
    page_show_frame(pixels_.data());
  }
  Monitor& monitor() { return monitor_; }

 private:
  Monitor monitor_;
  std::unique_ptr<PictureInputs> inputs_ = std::make_unique<PictureInputs>();
  std::vector<uint32_t> pixels_ = std::vector<uint32_t>(MONITOR_PIXELS);
};

Screen& screen() {
  static Screen one;
  return one;
}

class WebHooks : public HostHooks {
 public:
  void start_clock() { origin_ = SteadyClock::now(); }
  void set_player(ScriptPlayer* player) { player_ = player; }

  // The moment the monitor takes its picture: the script's next step, the page's input
  // so far, then the frame.
  void on_retrace(uint64_t k) override {
    if (player_ != nullptr) player_->on_retrace(k);
    web_input().hand_keys();
    web_input().hand_mouse(k);
    screen().take_frame();
  }

  void wait_until(double t) override {
    auto target = origin_ + std::chrono::duration_cast<SteadyClock::duration>(
                                std::chrono::duration<double>(t));
    double left_ms = std::chrono::duration<double, std::milli>(target - SteadyClock::now()).count();
    auto now = SteadyClock::now();
    // A wait that is already over returns at once, but the page still gets the processor
    // at least this often from a machine that runs late.
    if (left_ms <= 0 && now - last_yield_ < MAX_BUSY) return;
    // The browser's timers count whole milliseconds: rounding up wakes the machine once per
    // event. Timers set from timers wait at least 4 ms, so events closer than that are run
    // together, up to 4 ms late (more when the browser is busy or the tab hidden); a page
    // that resumed in a fresh task each time to dodge that costs the tab a third more
    // processor time for no difference the program can count in retraces.
    emscripten_sleep(left_ms > 0 ? unsigned(std::ceil(left_ms)) : 0);
    last_yield_ = SteadyClock::now();
  }

 private:
  static constexpr auto MAX_BUSY = std::chrono::milliseconds(50);

  ScriptPlayer* player_ = nullptr;
  SteadyClock::time_point origin_ = SteadyClock::now();
  SteadyClock::time_point last_yield_ = SteadyClock::now();
};

}  // namespace

int run_web(const HostOptions& options, std::optional<Script> script, ProgramEntry entry) {
  machine_reset(session_config(options, false));
  WebHooks hooks;
  hooks.start_clock();  // just after the machine's, so that a wait never ends early
  std::optional<ScriptPlayer> player;
  if (script) {
    player.emplace(std::move(*script), shot_taker(options.shots, screen().monitor()), false);
  }
  hooks.set_player(player ? &*player : nullptr);
  machine_set_hooks(&hooks);
  if (player) player->power_on();
  screen().take_frame(true);
  int status = run_program(entry, options);
  machine_set_hooks(nullptr);
  return status;
}

void web_show_picture() { screen().take_frame(true); }
