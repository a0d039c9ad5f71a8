/*
 * Runs a program on the machine with an SDL window as its hooks: run_window sets everything up in
 * order, and from then on the machine calls back into Window. At a retrace the script and the
 * input get their turn and the picture is drawn into memory; in a wait that picture goes to the
 * screen and the thread sleeps until the due time or the next input. Both paths share the frame
 * buffer and its pending flag. Without SDL only window_scale is built.
 */
#include "host/window.h"

#include <algorithm>

#include "host/monitor.h"

#ifdef TALMORIX_HAVE_SDL

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/script_player.h"
#include "host/session.h"
#include "host/shot.h"
#include "host/window_input.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

class Window : public HostHooks {
 public:
  Window(const HostOptions& options) : input_(options.grab, options.mouse_scale) {}
  ~Window() override { close(); }

  bool open(const HostOptions& options, std::string& error);
  void close();
  void start_clock() { origin_ = SteadyClock::now(); }
  void set_player(ScriptPlayer* player) { player_ = player; }
  Monitor& monitor() { return monitor_; }
  void take_frame();
  void present();

  void on_retrace(uint64_t k) override;
  void wait_until(double t) override;

 private:
  void handle(const SDL_Event& event);
  void pump();
  void write_numbered_shot();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  Monitor monitor_;
  // The last picture taken, kept in memory after it was shown: present uploads it and a numbered
  // shot is written from it.
  std::vector<uint32_t> frame_ = std::vector<uint32_t>(MONITOR_PIXELS);
  WindowInput input_;
  ScriptPlayer* player_ = nullptr;
  SteadyClock::time_point origin_ = SteadyClock::now();
  // Set by take_frame and cleared by present, so a wait shows each taken picture once at most and
  // a second wait before the next retrace uploads nothing.
  bool frame_pending_ = false;
  SteadyClock::time_point last_present_ = SteadyClock::now();
};

// A program that polls the retrace bit must find it set when the retrace hook returns: the
// blanking lasts about 1.6 ms. So the hook only takes the picture, and the frame goes to the
// screen while the machine halts; a program that does not halt for this long still gets its
// frames shown, at this pace.
constexpr auto BUSY_PRESENT_INTERVAL = std::chrono::milliseconds(100);

// On failure this returns false with SDL's message in `error` and leaves what was already made in
// place; close(), run by the destructor, destroys it.
bool Window::open(const HostOptions& options, std::string& error) {
  SDL_Rect usable{0, 0, MONITOR_WIDTH, MONITOR_HEIGHT};
  // If the display gives no bounds, the area falls back to one picture's size, which makes the
  // scale 1 unless the options ask for another.
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, MONITOR_WIDTH, MONITOR_HEIGHT};
  int scale = window_scale(options.scale, usable.w, usable.h);
  uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("Talmorix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             MONITOR_WIDTH * scale, MONITOR_HEIGHT * scale, flags);
  if (window_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, MONITOR_WIDTH, MONITOR_HEIGHT);
  // Both hints come before the calls that read them: SDL looks at the vsync hint when it makes a
  // renderer and at the scale quality when it makes a texture.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  // A host without accelerated rendering still gets a window, through SDL's software renderer.
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_RenderSetLogicalSize(renderer_, MONITOR_WIDTH, MONITOR_HEIGHT);
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               MONITOR_WIDTH, MONITOR_HEIGHT);
  if (texture_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  return true;
}

// Destroys in the reverse order of making, since the texture belongs to the renderer and the
// renderer to the window. The null checks let it run after an open that failed halfway, and the
// resets let it run twice.
void Window::close() {
  if (SDL_GetRelativeMouseMode()) SDL_SetRelativeMouseMode(SDL_FALSE);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void Window::take_frame() {
  monitor_.draw(frame_.data());
  frame_pending_ = true;
}

void Window::present() {
  frame_pending_ = false;
  last_present_ = SteadyClock::now();
  // The pitch is in bytes: 640 dots of 4 bytes make 2560 for a row.
  SDL_UpdateTexture(texture_, nullptr, frame_.data(), MONITOR_WIDTH * int(sizeof(uint32_t)));
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

// Takes the first free name in the current directory, talmorix-001.png to talmorix-9999.png, and
// tries just once: a failed write is reported, not repeated under the next number. As on_retrace
// handles events before it takes the new picture, a shot asked for there holds the picture of the
// retrace before.
void Window::write_numbered_shot() {
  for (int number = 1; number < 10000; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "talmorix-%03d.png", number);
    std::error_code ignored;
    // An error in the look-up counts as "does not exist", so the name is tried and write_png
    // reports the real problem.
    if (std::filesystem::exists(name, ignored)) continue;
    std::string problem = write_png(name, frame_.data(), MONITOR_WIDTH, MONITOR_HEIGHT);
    std::filesystem::path where = std::filesystem::absolute(name, ignored);
    if (problem.empty()) {
      std::fprintf(stderr, "talmorix: shot written to %s\n", where.c_str());
    } else {
      std::fprintf(stderr, "talmorix: %s\n", problem.c_str());
    }
    return;
  }
  std::fprintf(stderr, "talmorix: no free shot name in the current directory\n");
}

void Window::handle(const SDL_Event& event) {
  WindowRequests requests;
  input_.handle(event, requests);
  if (requests.toggle_fullscreen) {
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  // SDL returns 0 when relative mode was set; where the host refuses it, the input is told that
  // the mouse is not captured.
  if (requests.capture) input_.set_captured(SDL_SetRelativeMouseMode(SDL_TRUE) == 0);
  if (requests.release) {
    SDL_SetRelativeMouseMode(SDL_FALSE);
    input_.set_captured(false);
  }
  if (requests.shot) write_numbered_shot();
}

void Window::pump() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(event);
}

// The moment a monitor takes its picture: the script's next step, the host's input so far,
// then the frame.
void Window::on_retrace(uint64_t k) {
  // There is a player only when a script was given.
  if (player_ != nullptr) player_->on_retrace(k);
  input_.on_retrace(k);
  pump();
  take_frame();
  // Measured from the last present, whichever path made it: a program that waits often enough
  // never reaches the limit here.
  if (SteadyClock::now() - last_present_ >= BUSY_PRESENT_INTERVAL) present();
}

// `t` is in seconds from start_clock. The return may come before `t`, when input was handled or
// the machine is off, so the caller can't take it as proof that the time has passed.
void Window::wait_until(double t) {
  auto target = origin_ + std::chrono::duration_cast<SteadyClock::duration>(
                              std::chrono::duration<double>(t));
  // Shown before the clock is read, so the time the upload takes comes off the sleep and does not
  // delay the target.
  if (frame_pending_) present();
  for (;;) {
    auto now = SteadyClock::now();
    if (now >= target || machine_is_off()) return;
    double left_ms = std::chrono::duration<double, std::milli>(target - now).count();
    if (left_ms < 2.0) {
      // SDL's wait counts whole milliseconds: the last of the way is slept exactly.
      std::this_thread::sleep_until(target);
      return;
    }
    SDL_Event event;
    // With 10.7 ms left the timeout is 9 ms, and the loop then sleeps the rest exactly. At least
    // 2.0 ms are left here, so the timeout is never below 1. A result of 0 means no event, and the
    // time left is worked out anew.
    if (SDL_WaitEventTimeout(&event, int(left_ms) - 1) != 0) {
      // SDL has already taken this event off the queue, so it is handled by itself before pump
      // empties the rest.
      handle(event);
      pump();
      return;  // input came: the machine looks at it before it sleeps on
    }
  }
}

}  // namespace

// Returns the program's own status, or 2 when SDL or the window cannot be opened.
int run_window(const HostOptions& options, std::optional<Script> script, ProgramEntry entry) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "talmorix: cannot open a window: %s (run with --headless)\n",
                 SDL_GetError());
    return 2;
  }
  machine_reset(session_config(options, false));
  int status = 2;
  {
    // The block ends the window's life before SDL_Quit, which must not run while its texture,
    // renderer and window still stand.
    Window window(options);
    window.start_clock();  // just after the machine's, so that a wait never ends early
    std::string error;
    if (!window.open(options, error)) {
      std::fprintf(stderr, "talmorix: cannot open a window: %s (run with --headless)\n",
                   error.c_str());
    } else {
      // Declared after the window because its shot taker is given the window's monitor: it is
      // destroyed first, and it outlives run_program, during which the window holds a pointer to
      // it.
      std::optional<ScriptPlayer> player;
      if (script) player.emplace(std::move(*script), shot_taker(options.shots, window.monitor()),
                                 false);
      window.set_player(player ? &*player : nullptr);
      machine_set_hooks(&window);
      if (player) player->power_on();
      // One picture is shown straight away, so the window is not blank until the first retrace or
      // wait.
      window.take_frame();
      window.present();
      status = run_program(entry, options);
      // The hooks point at a local object, so they are taken back before it goes.
      machine_set_hooks(nullptr);
    }
  }
  SDL_Quit();
  return status;
}

#endif  // TALMORIX_HAVE_SDL

// Whole division keeps the multiple exact: a usable 2560 x 1400 gives min(4, 3) = 3, and 600 x 390
// gives 0, raised to 1. A negative request counts as none, and a positive one is taken even if it
// does not fit.
int window_scale(int requested, int usable_width, int usable_height) {
  if (requested > 0) return requested;
  int scale = std::min(usable_width / MONITOR_WIDTH, usable_height / MONITOR_HEIGHT);
  return scale < 1 ? 1 : scale;
}
