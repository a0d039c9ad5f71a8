// The window host: SDL2's window and the way its picture goes to the screen (the window's own
// shared-memory image, or an accelerated renderer's streaming texture), the wait for the
// machine's next event with the window's events pumped meanwhile, and the frames paced to
// the display.
#include "host/window/window.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define TALMORIX_WIDE_STRETCHES 1
#include <immintrin.h>
#endif

#include "host/picture/monitor.h"

#ifdef TALMORIX_HAVE_SDL

#include <SDL.h>
#include <SDL_syswm.h>

#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/options/user_directories.h"
#include "host/picture/picture_inputs.h"
#include "host/picture/shot.h"
#include "host/run/replay_drive.h"
#include "host/run/session.h"
#include "host/run/stop_signals.h"
#include "host/script/record.h"
#include "host/script/script_player.h"
#include "host/window/crash_guard.h"
#include "host/window/gamepad.h"
#include "host/window/pause_overlay.h"
#include "host/window/present_pacing.h"
#include "host/window/watch_controls.h"
#include "host/window/window_icon.h"
#include "host/window/window_input.h"
#include "host/window/window_pause.h"
#include "host/window/window_timing.h"
#include "host/window/x11_image.h"
#include "host/window/x11_window.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// [left, right) grown to cover the picture's columns of the stretches in `marked`.
void cover_stretches(uint64_t marked, int& left, int& right) {
  left = std::min(left, MONITOR_STRETCH_DOTS * std::countr_zero(marked));
  right = std::max(right, MONITOR_STRETCH_DOTS * static_cast<int>(std::bit_width(marked)));
}

// The window that holds the mouse, for the crash guard.
SDL_Window* guarded_window = nullptr;

WindowTimingObserver* timing_observer = nullptr;

void release_mouse() {
  if (guarded_window == nullptr) return;
  SDL_SetRelativeMouseMode(SDL_FALSE);
  SDL_SetWindowGrab(guarded_window, SDL_FALSE);
}

// The picture is opaque: without an alpha channel and blending, a copy to the screen is a plain
// copy (a blend would cost a software renderer a multiply per dot).
SDL_Texture* make_texture(SDL_Renderer* renderer) {
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                           SDL_TEXTUREACCESS_STREAMING, MONITOR_WIDTH,
                                           MONITOR_HEIGHT);
  if (texture != nullptr) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  return texture;
}

// Whether the display has a graphics processor behind it: an X server with direct rendering
// (DRI2, DRI3, or NVIDIA's own GLX). Without one (Xvfb, a display across the network) a GL
// renderer is rasterised by the processor at several times the time and memory of a plain
// copy into the window's shared-memory image, and its driver alone is most of the process's
// memory. Asked of the server before any renderer is made, so that none is made to be
// thrown away.
bool display_has_gpu(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(info.info.x11.display, extension, &opcode, &event, &error)) return true;
  }
  return false;
}

// How the picture goes to the screen. `surface`: into the window's own image (on X, shared
// memory the server reads), each line widened to the scale once; `renderer`: through an
// accelerated renderer's texture, which the graphics processor scales, in step with vsync.
enum class PictureWay { surface, renderer };

PictureWay picture_way_for(SDL_Window* window) {
  // A renderer the user names is the user's choice.
  if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr) return PictureWay::renderer;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return PictureWay::renderer;
  if (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) {
    return PictureWay::surface;
  }
  if (std::strcmp(driver, "x11") == 0 && !display_has_gpu(window)) return PictureWay::surface;
  return PictureWay::renderer;
}

// The window's image takes the monitor's pixels as they are: 32 bits, 0x..RRGGBB.
bool takes_monitor_pixels(const SDL_Surface* surface) {
  return surface != nullptr && surface->format->BytesPerPixel == 4 &&
         surface->format->Rmask == 0x00FF0000u && surface->format->Gmask == 0x0000FF00u &&
         surface->format->Bmask == 0x000000FFu && (surface->pitch % 4) == 0;
}

// The key of a watched run's controls, if the key is one.
std::optional<WatchKey> watch_key(SDL_Keycode code) {
  switch (code) {
    case SDLK_SPACE:
    case SDLK_p:
    case SDLK_F9:
    case SDLK_PAUSE: return WatchKey::pause;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: return WatchKey::faster;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return WatchKey::slower;
    case SDLK_1:
    case SDLK_KP_1: return WatchKey::speed_1;
    case SDLK_2:
    case SDLK_KP_2: return WatchKey::speed_2;
    case SDLK_4:
    case SDLK_KP_4: return WatchKey::speed_4;
    case SDLK_8:
    case SDLK_KP_8: return WatchKey::speed_8;
    case SDLK_PERIOD:
    case SDLK_RIGHT: return WatchKey::step;
    case SDLK_HOME:
    case SDLK_r: return WatchKey::restart;
    case SDLK_F1: return WatchKey::help;
    case SDLK_ESCAPE: return WatchKey::close;
    default: return std::nullopt;
  }
}

// At scale 1 with no bars the window's image is laid out as the picture is, so the monitor
// draws into it and nothing is widened or copied; null for any other image.
uint32_t* picture_in(const SDL_Surface* surface) {
  if (!takes_monitor_pixels(surface) || surface->w != MONITOR_WIDTH ||
      surface->h != MONITOR_HEIGHT || surface->pitch != MONITOR_WIDTH * 4) {
    return nullptr;
  }
  return static_cast<uint32_t*>(surface->pixels);
}

// A body with input of its own: the host's mouse and keyboard reach the machine beside the
// script's player, and the machine stays on when the script is used up.
//
// Watching a run (--watch) the recording is the only input, as in its headless replay: the
// machine runs on the virtual clock, the run's own retrace for retrace, and the window holds
// it to the wall at each retrace, at the speed the watch's controls ask; the player's keys
// are those controls only.
class Window : public HostBody {
 public:
  explicit Window(const HostOptions& options)
      : HostBody({.virtual_time = !options.watch.empty(),
                  .power_off_when_script_used_up = !options.watch.empty()}),
        watching_(!options.watch.empty()),
        input_(options.grab, options.mouse_scale, options.key_rate),
        shots_(print_screen_directory(options.shots, options.given.count("shots") != 0,
                                      process_environment())),
        refresh_hz_(options.refresh_hz) {}
  ~Window() override { close(); }

  bool open(const HostOptions& options, std::string& error);
  void close();
  // The window or the display's connection is gone: nothing of SDL's may be freed or shut
  // down then (the requests would meet the lost window once SDL has put Xlib's own handlers
  // back, which end the process).
  bool lost() const { return x11_.window_lost(); }

  // The first picture, before the program has drawn anything.
  void before_start() override {
    take_frame();
    present(PresentWay::at_once);
  }
  void on_retrace(uint64_t k) override;
  void on_mouse_tick(uint64_t j) override;
  void wait_until(double t) override;

  // A watched run: its controls, the hold of its last picture once it is over (until a
  // restart or the end of watching), and the window made ready for the run again.
  WatchControls& watch_controls() { return watch_; }
  void set_watched_retraces(uint64_t total) { watched_retraces_ = total; }
  void hold_run_over();
  void start_again();

 private:
  void watch_retrace(uint64_t k);
  void watch_handle(const SDL_Event& event);
  void watch_hold();
  void pace_watch(uint64_t k);
  void show_watch_status(bool now);
  void take_frame();
  void take_surface_frame();
  void present(PresentWay way);
  bool present_on_surface();
  void draw_whole_picture(uint32_t* target);
  // The image the picture goes into: the window's own on X where it can have one, SDL's
  // window surface elsewhere; and its rectangles, or all of it, to the screen.
  SDL_Surface* window_image() {
    if (own_image_.usable(window_)) {
      if (SDL_Surface* own = own_image_.surface(window_)) return own;
    }
    return SDL_GetWindowSurface(window_);
  }
  bool update_window(const SDL_Rect* rects, int count) {
    return own_image_.usable(window_) ? own_image_.put(rects, count)
                                      : SDL_UpdateWindowSurfaceRects(window_, rects, count) == 0;
  }
  bool update_whole_window() {
    return own_image_.usable(window_) ? own_image_.put_whole()
                                      : SDL_UpdateWindowSurface(window_) == 0;
  }
  // The window's own copy of the picture, made when first needed: at scale 1 it is not.
  uint32_t* own_picture() {
    if (drawn_.empty()) drawn_.resize(MONITOR_PIXELS);
    return drawn_.data();
  }
  // The picture `pixels` is what the window's image now shows, and what the window's copy
  // holds.
  void picture_held(const std::vector<uint32_t>& pixels) {
    if (way_ != PictureWay::surface || drawn_.empty()) return;
    std::copy(pixels.begin(), pixels.end(), drawn_.begin());
  }
  void handle(const SDL_Event& event);
  void pump();
  void hold();
  void show_picture(const uint32_t* pixels);
  // The hooks of moments before the event that ended the last wait hand over nothing new.
  bool holding() const { return on_the_wall(machine_now()) < held_from_; }
  // What came before this moment has been taken from the window system already: the hooks of
  // moments that the last wait slept past, run together as it ends, find nothing new to pump.
  bool pumped_since_now() const { return on_the_wall(machine_now()) <= pumped_at_; }
  // The hooks' way to the window's events.
  void pump_for_hook() {
    if (!holding() && !pumped_since_now()) pump();
  }
  // Machine time t on the host's steady clock.
  static SteadyClock::time_point on_the_wall(double t) {
    return machine_wall_origin() +
           std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(t));
  }
  void write_numbered_shot();
  void toggle_fullscreen();
  void watch_display();
  void set_vsync(bool on);
  // Host times on the machine's own scale: seconds since power-on.
  static double seconds(SteadyClock::time_point t) {
    return std::chrono::duration<double>(t - machine_wall_origin()).count();
  }
  // When the machine's next retrace falls, on this window's clock.
  double next_retrace() const { return static_cast<double>(machine_retraces() + 1) / refresh_hz_; }

  SDL_Window* window_ = nullptr;
  bool watching_;
  WatchControls watch_;
  uint64_t watched_retraces_ = 0;  // the recording's, 0 when it does not say
  // The watch's pace: the wall moment at which the machine stood at `pace_machine_` seconds,
  // at `pace_speed_` times the machine's speed (unset until the first retrace, and after a
  // hold, which lets the time held go).
  bool paced_ = false;
  SteadyClock::time_point pace_wall_{};
  double pace_machine_ = 0;
  int pace_speed_ = 1;
  std::string title_;  // the window's title, as last set
  SteadyClock::time_point title_at_{};
  PictureWay way_ = PictureWay::surface;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::unique_ptr<PictureInputs> inputs_ = std::make_unique<PictureInputs>();
  std::vector<uint32_t> scratch_;  // for a texture whose lines are not packed
  // The window's image: the picture on the screen (or about to be), and the stretches of its
  // lines that changed since the last present. The picture is drawn into drawn_, or into the
  // image itself where picture_in gives it; drawn_into_ is the one that holds it now. Only the
  // changed stretches of drawn_ are widened into the image: the rest of it holds them already.
  std::vector<uint32_t> drawn_;
  uint32_t* drawn_into_ = nullptr;
  MonitorStretches changed_stretches_{};
  std::vector<SDL_Rect> bands_;  // the present's, kept so that a frame allocates nothing
  // The waits: when the input that ended the last one came (the hooks of earlier moments run
  // late and hand over nothing new), and the retraces since the picture last changed or
  // input last came.
  SteadyClock::time_point held_from_{};
  // When the window system's events were last all taken into SDL's queue and handled.
  SteadyClock::time_point pumped_at_{};
  uint64_t still_retraces_ = 0;
  WindowInput input_;
  WindowPause pause_;
  // While the pause or the help shows: the picture as the machine left it, and what the
  // screen shows over it.
  std::vector<uint32_t> held_picture_, overlaid_;
  X11Window x11_;
  X11Image own_image_;
  // Full screen made by the window itself, where no window manager does it: the window's
  // place and size before.
  bool own_fullscreen_ = false;
  SDL_Rect windowed_{0, 0, 0, 0};
  bool shot_asked_ = false;  // PrintScreen: a shot at the next retrace
  std::string shots_;        // where it goes
  double refresh_hz_;
  bool frame_pending_ = false;  // the texture holds a picture the screen does not show yet
  uint64_t frame_retrace_ = 0;  // the retrace at which the texture's picture was taken
  bool dropped_ = false;        // a pending frame was replaced before it went out
  bool redraw_ = false;         // the screen lost its picture (exposed, resized)
  bool texture_lost_ = false;   // the renderer's device was reset
  bool renderer_vsync_ = false;
  PresentPacing pacing_{false, 0};
  SteadyClock::time_point last_present_ = SteadyClock::now();
};

// A program that polls the retrace bit must find it set when the retrace hook returns: the
// blanking lasts about 1.6 ms. So the hook only takes the picture, and the frame goes to the
// screen while the machine halts; a program that does not halt for this long still gets its
// frames shown, at this pace, unsynced.
constexpr auto BUSY_PRESENT_INTERVAL = std::chrono::milliseconds(100);

// A second of retraces with the picture still and no input; then a wake every fourth one.
constexpr uint64_t STILL_RETRACES = 56;
constexpr uint64_t STILL_WAKE_RETRACES = 4;

bool Window::open(const HostOptions& options, std::string& error) {
  SDL_Rect usable{0, 0, MONITOR_WIDTH, MONITOR_HEIGHT};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, MONITOR_WIDTH, MONITOR_HEIGHT};
  int scale = window_scale(options.scale, usable.w, usable.h);
  if (options.scale > scale) {
    std::fprintf(stderr,
                 "talmorix: --scale %d (a window of %d x %d) does not fit the screen's %d x %d; "
                 "scale %d, the largest that fits\n",
                 options.scale, MONITOR_WIDTH * options.scale, MONITOR_HEIGHT * options.scale,
                 usable.w, usable.h, scale);
  }
  // The window's size is in the desktop's units; on a HiDPI desktop its drawable holds more
  // pixels than that, and the picture is scaled to the drawable.
  // Made as a window first, full screen after (toggle_fullscreen), so that full screen is had
  // the one way that works on this window system.
  uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  window_ = SDL_CreateWindow("Talmorix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             MONITOR_WIDTH * scale, MONITOR_HEIGHT * scale, flags);
  if (window_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, MONITOR_WIDTH, MONITOR_HEIGHT);
  set_window_icon(window_);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The mouse's counts are its own (times --mouse-scale), not shrunk or grown with the
  // picture's scale or the desktop's HiDPI factor: the game feels the same in any window.
  SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SCALING, "0");
  way_ = picture_way_for(window_);
  if (way_ == PictureWay::surface) {
    // Straight into the window system's shared-memory image, not through a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (takes_monitor_pixels(window_image())) {
      redraw_ = true;
    } else {
      way_ = PictureWay::renderer;  // SDL's software renderer converts into that image
    }
  } else {
    renderer_ = SDL_CreateRenderer(window_, -1,
                                   SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  }
  if (way_ == PictureWay::renderer) {
    if (renderer_ == nullptr) {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ == nullptr) {
      error = SDL_GetError();
      return false;
    }
    texture_ = make_texture(renderer_);
    if (texture_ == nullptr) {
      error = SDL_GetError();
      return false;
    }
    SDL_RendererInfo info{};
    renderer_vsync_ = SDL_GetRendererInfo(renderer_, &info) == 0 &&
                      (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  }
  watch_display();
  x11_.watch(window_);
  guarded_window = window_;
  install_crash_guard(release_mouse);
  if (options.fullscreen) toggle_fullscreen();
  return true;
}

void Window::toggle_fullscreen() {
  if (x11_.window_lost()) return;
  if (own_fullscreen_) {
    own_fullscreen_ = false;
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
  } else if (x11_.on_x11() && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0 &&
             !x11_.manager_makes_full_screen()) {
    SDL_Rect display{0, 0, 0, 0};
    int index = SDL_GetWindowDisplayIndex(window_);
    if (index < 0 || SDL_GetDisplayBounds(index, &display) != 0) return;
    own_fullscreen_ = true;
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, display.x, display.y);
    SDL_SetWindowSize(window_, display.w, display.h);
    SDL_RaiseWindow(window_);
  } else {
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  redraw_ = true;
}

// The pacing follows the display the window is on: its refresh, and whether the renderer
// syncs to it at all.
void Window::watch_display() {
  SDL_DisplayMode mode{};
  int hz = SDL_GetWindowDisplayMode(window_, &mode) == 0 ? mode.refresh_rate : 0;
  if (hz <= 0) {
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) hz = mode.refresh_rate;
  }
  pacing_ = PresentPacing(renderer_vsync_, hz > 0 ? 1.0 / hz : 0);
}

void Window::close() {
  if (window_ != nullptr) {
    remove_crash_guard();
    guarded_window = nullptr;
  }
  // The image is the window's, not the window system's: given back while the connection is
  // there, whether or not the window still is.
  own_image_.release(x11_.display_lost());
  if (x11_.window_lost()) {  // what SDL made for it went with it
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    return;
  }
  if (SDL_GetRelativeMouseMode()) SDL_SetRelativeMouseMode(SDL_FALSE);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

// A picture made of the same as the last one is neither drawn nor presented again: a screen
// that waits for input then costs the host almost nothing. The picture is drawn straight into
// the texture, which keeps it until the present.
void Window::take_frame() {
  if (x11_.window_lost()) return;
  if (way_ == PictureWay::surface) {
    take_surface_frame();
    return;
  }
  if (texture_lost_) {
    SDL_DestroyTexture(texture_);
    texture_ = make_texture(renderer_);
    inputs_ = std::make_unique<PictureInputs>();
    texture_lost_ = false;
  }
  if (!inputs_->changed() || texture_ == nullptr) return;
  if (frame_pending_) dropped_ = true;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
  constexpr int PACKED = MONITOR_WIDTH * static_cast<int>(sizeof(uint32_t));
  if (pitch == PACKED) {
    monitor().draw(static_cast<uint32_t*>(pixels));
  } else {
    scratch_.resize(MONITOR_PIXELS);
    monitor().draw(scratch_.data());
    for (int y = 0; y < MONITOR_HEIGHT; ++y) {
      std::memcpy(static_cast<uint8_t*>(pixels) + y * pitch,
                  &scratch_[static_cast<size_t>(y) * MONITOR_WIDTH], PACKED);
    }
  }
  SDL_UnlockTexture(texture_);
  frame_pending_ = true;
  frame_retrace_ = machine_retraces();
}

// Only the stretches of the lines whose inputs changed are drawn, straight into the picture the
// window's image is made from, and only they go to the window's image at the present: a picture
// that changes in a few places (the title's cursor, a menu's marker, a race's moving figures)
// costs the drawing, the widening and the server's copy of those alone, and one that does not
// change at all is no frame.
void Window::take_surface_frame() {
  MonitorStretches stretches{};
  const bool changed = inputs_->changed(stretches);
  uint32_t* image = picture_in(window_image());
  uint32_t* target = image != nullptr ? image : own_picture();
  if (target != drawn_into_) {  // a new image, or back to the window's own copy: all of it
    stretches.fill(MONITOR_WHOLE_LINE);
    drawn_into_ = target;
  } else if (!changed ||
             std::all_of(stretches.begin(), stretches.end(), [](uint64_t s) { return s == 0; })) {
    return;
  }
  // Drawn into the image itself, the pixels are the server's to read next.
  monitor().draw_lines(target, stretches, target == image);
#ifdef __SSE2__
  _mm_sfence();  // and stored before anything tells the server of them
#endif
  for (int y = 0; y < MONITOR_HEIGHT; ++y) changed_stretches_[y] |= stretches[y];
  if (frame_pending_) dropped_ = true;
  frame_pending_ = true;
  frame_retrace_ = machine_retraces();
}

// The changed lines (all of them, with the bars, when the window lost its picture) widened
// into the window's image, and those bands of it sent to the screen.
bool Window::present_on_surface() {
  SDL_Surface* surface = window_image();  // a new one after a resize
  if (!takes_monitor_pixels(surface)) return false;
  const PictureRect where = picture_rect(surface->w, surface->h);
  const int scale = where.width / MONITOR_WIDTH;
  auto* target = static_cast<uint32_t*>(surface->pixels);
  const int pitch = surface->pitch / 4;
  uint32_t* image = picture_in(surface);
  // An image drawn into that lost its picture (or a new one), or a copy not yet drawn whole.
  if ((redraw_ && image != nullptr) || (image != nullptr ? image : own_picture()) != drawn_into_) {
    draw_whole_picture(image != nullptr ? image : own_picture());
    redraw_ = true;
  }
  if (redraw_) {
    if (image == nullptr) {
      SDL_FillRect(surface, nullptr, 0);
      put_picture_lines(drawn_.data(), 0, MONITOR_HEIGHT, where, target, surface->w, surface->h,
                        pitch);
    }
    changed_stretches_.fill(0);
    return update_whole_window();
  }
  // Drawn into the image or widened from the window's copy, only the changed lines go, and of
  // them the columns that hold their changed stretches.
  std::vector<SDL_Rect>& bands = bands_;
  bands.clear();
  const int left_bar = std::max(0, where.x);
  const int right_bar = std::min(surface->w, where.x + where.width);
  for (int y = 0; y < MONITOR_HEIGHT;) {
    int end = y, first = MONITOR_WIDTH, last = 0;
    while (end < MONITOR_HEIGHT && changed_stretches_[end] != 0) {
      const uint64_t stretches = changed_stretches_[end];
      changed_stretches_[end] = 0;
      if (image != nullptr) {
        cover_stretches(stretches, first, last);
      } else if (!put_marked_picture_line(drawn_.data(), end, where, target, surface->w, surface->h,
                                          pitch, stretches, first, last)) {
        break;
      }
      ++end;
    }
    if (end == y) {
      ++y;
      continue;
    }
    const int top = std::max(0, where.y + y * scale);
    const int bottom = std::min(surface->h, where.y + end * scale);
    const int left = std::max(left_bar, where.x + first * scale);
    const int right = std::min(right_bar, where.x + last * scale);
    if (top < bottom && left < right) bands.push_back({left, top, right - left, bottom - top});
    y = end;
  }
#ifdef __SSE2__
  _mm_sfence();  // the stores past the caches are all done before the server is told
#endif
  if (bands.empty()) return true;
  return update_window(bands.data(), static_cast<int>(bands.size()));
}

// The picture as the machine's state is now, all of it, with the copy of its inputs taken now.
void Window::draw_whole_picture(uint32_t* target) {
  MonitorLines ignored{};
  inputs_->changed(ignored);
  monitor().draw(target);
  drawn_into_ = target;
}

void Window::set_vsync(bool on) {
  if (on == renderer_vsync_) return;
  if (SDL_RenderSetVSync(renderer_, on ? 1 : 0) == 0) renderer_vsync_ = on;
}

void Window::present(PresentWay way) {
  if (x11_.window_lost()) {
    frame_pending_ = dropped_ = redraw_ = false;
    return;
  }
  if (way_ == PictureWay::surface) {
    auto start = SteadyClock::now();
    // A failed update leaves the whole picture to go again at the next present.
    const bool shown = present_on_surface();
    frame_pending_ = dropped_ = false;
    redraw_ = !shown;
    last_present_ = SteadyClock::now();
    if (timing_observer != nullptr) timing_observer->presented(frame_retrace_, last_present_);
    pacing_.presented(way, seconds(start), seconds(last_present_), next_retrace());
    return;
  }
  frame_pending_ = dropped_ = redraw_ = false;
  set_vsync(way == PresentWay::synced);
  auto start = SteadyClock::now();
  int width = MONITOR_WIDTH, height = MONITOR_HEIGHT;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  PictureRect where = picture_rect(width, height);
  SDL_Rect target{where.x, where.y, where.width, where.height};
  // Black bars where the picture does not cover the drawable.
  if (where.x > 0 || where.y > 0 || where.x + where.width < width ||
      where.y + where.height < height) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
  last_present_ = SteadyClock::now();
  if (timing_observer != nullptr) timing_observer->presented(frame_retrace_, last_present_);
  pacing_.presented(way, seconds(start), seconds(last_present_), next_retrace());
}

// At a retrace, as a script's shot, and noted in the recording as one: its replay takes it
// at the same retrace.
void Window::write_numbered_shot() {
  std::string stem, path;
  std::string problem = ::write_numbered_shot(shots_, monitor(), stem, path);
  if (!stem.empty() && recorder() != nullptr) recorder()->note_shot(stem);
  if (problem.empty()) {
    std::fprintf(stderr, "talmorix: shot written to %s\n", path.c_str());
  } else {
    std::fprintf(stderr, "talmorix: %s\n", problem.c_str());
  }
}

void Window::handle(const SDL_Event& event) {
  if (timing_observer != nullptr) timing_observer->event_taken(event, SteadyClock::now());
  x11_.handle(event);
  if (event.type == SDL_WINDOWEVENT) {
    switch (event.window.event) {
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        redraw_ = true;
        break;
      case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        watch_display();
        redraw_ = true;
        break;
      default:
        break;
    }
  } else if (event.type == SDL_RENDER_DEVICE_RESET) {
    texture_lost_ = true;  // made and filled again at the next retrace
  }
  if (watching_) {
    watch_handle(event);
    return;
  }
  const PauseShows before = pause_.shows();
  const bool to_game = pause_.handle(event);
  if (before == PauseShows::nothing && pause_.held()) {
    // The machine stops at its next wait; what the player holds is let go now, and the mouse
    // is free to leave the window.
    input_.let_go();
    if (SDL_GetRelativeMouseMode()) SDL_SetRelativeMouseMode(SDL_FALSE);
    input_.set_captured(false);
  }
  if (!to_game) return;
  WindowRequests requests;
  input_.handle(event, requests);
  if (requests.toggle_fullscreen) toggle_fullscreen();
  if (requests.capture) input_.set_captured(SDL_SetRelativeMouseMode(SDL_TRUE) == 0);
  if (requests.release) {
    SDL_SetRelativeMouseMode(SDL_FALSE);
    input_.set_captured(false);
  }
  if (requests.shot) shot_asked_ = true;
}

void Window::pump() {
  pumped_at_ = SteadyClock::now();
  if (timing_observer != nullptr) timing_observer->hook_pumped(pumped_at_);
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(event);
}

// The whole 640 x 400 picture `pixels` on the screen at once, as the way of the window has it.
void Window::show_picture(const uint32_t* pixels) {
  if (x11_.window_lost()) return;
  if (way_ == PictureWay::surface) {
    SDL_Surface* surface = window_image();
    if (!takes_monitor_pixels(surface)) return;
    SDL_FillRect(surface, nullptr, 0);
    put_picture_lines(pixels, 0, MONITOR_HEIGHT, picture_rect(surface->w, surface->h),
                      static_cast<uint32_t*>(surface->pixels), surface->w, surface->h,
                      surface->pitch / 4);
    update_whole_window();
    return;
  }
  if (texture_ == nullptr) return;
  SDL_UpdateTexture(texture_, nullptr, pixels, MONITOR_WIDTH * static_cast<int>(sizeof(uint32_t)));
  frame_pending_ = true;
  present(PresentWay::at_once);
}

// The window's pause or help: the machine does not run until the player comes back (its
// clock then lets the time go, as it lets any long stall go), and the window shows the
// picture the machine left, dimmed, with the pause's mark or the help over it. The events
// meanwhile are the window's (WindowPause), but for the window's own: an exposure, a resize,
// its closing.
void Window::hold() {
  held_picture_.resize(MONITOR_PIXELS);
  overlaid_.resize(MONITOR_PIXELS);
  monitor().draw(held_picture_.data());
  PauseShows drawn = PauseShows::nothing;
  for (;;) {
    if (machine_is_off() || stop_signal_caught() != 0 || x11_.window_lost()) return;
    if (!pause_.held()) break;
    if (pause_.shows() != drawn || redraw_) {
      drawn = pause_.shows();
      redraw_ = false;
      draw_overlay(held_picture_.data(), overlaid_.data(), drawn, pause_.device());
      show_picture(overlaid_.data());
    }
    // A signal ends the wait within this long.
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 100) != 0) handle(event);
  }
  // The picture as it was; the lines changed since the last take are drawn at the next.
  picture_held(held_picture_);
  show_picture(held_picture_.data());
  still_retraces_ = 0;
}

// The moment a monitor takes its picture: the script's next step, the host's keys so far,
// then the frame.
void Window::on_retrace(uint64_t k) {
  if (watching_) {
    watch_retrace(k);
    return;
  }
  pump_for_hook();
  if (player() != nullptr) player()->on_retrace(k);
  input_.on_retrace(k);
  if (shot_asked_) {
    shot_asked_ = false;
    write_numbered_shot();
  }
  take_frame();
  const bool taken = frame_pending_ && frame_retrace_ == k;
  if (taken) {
    still_retraces_ = 0;
  } else if (still_retraces_ < STILL_RETRACES) {
    ++still_retraces_;
  }
  if (timing_observer != nullptr) timing_observer->retrace_passed(k, taken, SteadyClock::now());
  if ((frame_pending_ || redraw_) && SteadyClock::now() - last_present_ >= BUSY_PRESENT_INTERVAL) {
    present(PresentWay::at_once);
  }
}

void Window::on_mouse_tick(uint64_t j) {
  if (watching_) {  // the recording's reports only; the window's events wait for the retrace
    if (player() != nullptr) player()->on_mouse_tick(j);
    return;
  }
  pump_for_hook();
  if (player() != nullptr) player()->on_mouse_tick(j);
  input_.on_mouse_tick(j);
  if (timing_observer != nullptr) timing_observer->mouse_handed(j, SteadyClock::now());
}

// The window wakes at retraces only: the mouse clock's ticks between two retraces, with no
// input meanwhile, run together when the second retrace is due, so the machine does what it
// would do woken at every tick, and the picture, taken at the retrace, is no later. A picture
// that has stood still for a second, with no input meanwhile, wakes the window only every
// STILL_WAKE_RETRACES retraces: only a picture that the program changes of its own accord
// after such a stillness shows later, by up to STILL_WAKE_RETRACES - 1 retraces, once.
//
// Input wakes the window at once. When it comes before the machine's next event, it is taken
// and kept for that tick or retrace, as it always was; when the wait has slept past events
// already due, it stays in SDL's queue, and the late hooks of those earlier moments hand over
// nothing new (holding()): the first hook after the input's moment takes it, the one it
// would have reached had the window woken at every tick.
void Window::wait_until(double t) {
  if (pause_.held()) {
    hold();
    return;
  }
  const auto due = on_the_wall(t);
  const uint64_t retraces = still_retraces_ >= STILL_RETRACES ? STILL_WAKE_RETRACES : 1;
  auto target = on_the_wall(std::max(t, machine_retrace_time(machine_retraces() + retraces)));
  if (frame_pending_ || redraw_) {
    // The same picture again (an exposed window) cannot show a tear: it never waits.
    PresentWay way =
        pacing_.choose(seconds(SteadyClock::now()), next_retrace(), dropped_ || !frame_pending_);
    if (way != PresentWay::later) present(way);
  }
  for (;;) {
    auto now = SteadyClock::now();
    if (now >= target || machine_is_off() || stop_signal_caught() != 0) return;
    if (pause_.held()) {
      hold();
      return;
    }
    // SDL's wait counts whole milliseconds. Rounding up wakes the process once per event, at
    // most a millisecond after the event falls due: no count of retraces can tell, and the
    // idle title then costs half the wake-ups of a coarse wait followed by an exact sleep.
    double left_ms = std::chrono::duration<double, std::milli>(target - now).count();
    if (!x11_.wait_for_events(static_cast<int>(std::ceil(left_ms)))) {
      // The window system had nothing as the wait ended: what comes after came after the
      // moments of the hooks that run now, and goes to a later one.
      pumped_at_ = SteadyClock::now();
      continue;
    }
    now = SteadyClock::now();
    if (now >= due) {
      held_from_ = now;
      still_retraces_ = 0;
      return;
    }
    pumped_at_ = now;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type != SDL_SYSWMEVENT) still_retraces_ = 0;
      handle(event);
    }
    // Input came: the ticks that follow run each at its own moment, so that it keeps the
    // machine's pace.
    if (still_retraces_ == 0) target = std::min(target, due);
  }
}

// ---- watching a run ------------------------------------------------------------------------

// At the machine's own speed every frame goes to the screen; faster, a frame at most this
// often: the picture drops frames, the machine none.
constexpr auto WATCH_FRAME_INTERVAL = std::chrono::microseconds(16667);
// The title says where the run stands this often while it runs (each change of the title is
// a round trip to the window system).
constexpr auto WATCH_TITLE_INTERVAL = std::chrono::milliseconds(200);
// A host that falls this far behind the pace lets the time go rather than hurry the picture.
constexpr auto WATCH_BEHIND_LIMIT = std::chrono::milliseconds(100);

void Window::watch_handle(const SDL_Event& event) {
  if (event.type == SDL_QUIT) {
    watch_.close();
    return;
  }
  if (event.type != SDL_KEYDOWN) return;
  const SDL_Keycode code = event.key.keysym.sym;
  if (code == SDLK_F11 ||
      ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (event.key.keysym.mod & KMOD_ALT))) {
    if (event.key.repeat == 0) toggle_fullscreen();
    return;
  }
  const std::optional<WatchKey> key = watch_key(code);
  // A held key repeats its steps and its doublings, nothing else.
  if (!key || (event.key.repeat != 0 && *key != WatchKey::step && *key != WatchKey::faster &&
               *key != WatchKey::slower)) {
    return;
  }
  watch_.press(*key);
}

// The title says where the run stands: at once when `now`, else at most every
// WATCH_TITLE_INTERVAL.
void Window::show_watch_status(bool now) {
  const auto wall = SteadyClock::now();
  if (!now && wall - title_at_ < WATCH_TITLE_INTERVAL) return;
  std::string title = "Talmorix: watching, " +
                      watch_.status(machine_retraces(), watched_retraces_, refresh_hz_);
  title_at_ = wall;
  if (title == title_ || x11_.window_lost()) return;
  title_ = title;
  SDL_SetWindowTitle(window_, title_.c_str());
}

// The retrace of a watched run: the window's events (the controls), the recording's next
// step, the frame (at speed, not every one), then the hold or the wait for the wall.
void Window::watch_retrace(uint64_t k) {
  pump();
  if (watch_.stops()) {
    machine_power_off();
    return;
  }
  if (player() != nullptr) player()->on_retrace(k);
  watch_.retrace_passed();
  if (watch_.speed() == 1 || SteadyClock::now() - last_present_ >= WATCH_FRAME_INTERVAL) {
    take_frame();
    if (frame_pending_ || redraw_) present(PresentWay::at_once);
  }
  show_watch_status(false);
  if (watch_.holds()) watch_hold();
  if (!watch_.holds() && !watch_.stops()) pace_watch(k);
  if (watch_.holds()) watch_hold();
  if (watch_.stops()) machine_power_off();
}

// Until the wall reaches retrace k at the speed asked, the window's events taken meanwhile;
// a change of speed sets the pace afresh from here.
void Window::pace_watch(uint64_t k) {
  const double t = machine_retrace_time(k);
  auto set_pace = [&] {
    pace_wall_ = SteadyClock::now();
    pace_machine_ = t;
    pace_speed_ = watch_.speed();
    paced_ = true;
  };
  if (!paced_ || pace_speed_ != watch_.speed()) {
    set_pace();
    return;
  }
  const auto due = pace_wall_ +
                   std::chrono::duration_cast<SteadyClock::duration>(
                       std::chrono::duration<double>((t - pace_machine_) / pace_speed_));
  for (;;) {
    const auto now = SteadyClock::now();
    if (now >= due) {
      if (now - due > WATCH_BEHIND_LIMIT) set_pace();
      return;
    }
    if (stop_signal_caught() != 0 || x11_.window_lost()) return;
    const double left_ms = std::chrono::duration<double, std::milli>(due - now).count();
    if (!x11_.wait_for_events(static_cast<int>(std::ceil(left_ms)))) continue;
    pump();
    if (watch_.holds() || watch_.stops()) return;
    if (pace_speed_ != watch_.speed()) {
      set_pace();
      return;
    }
  }
}

// The watch's pause, help or the run's end: the picture as it stands with the mark over it,
// until the controls let the machine go (or stop it). The time held is let go.
void Window::watch_hold() {
  held_picture_.resize(MONITOR_PIXELS);
  overlaid_.resize(MONITOR_PIXELS);
  monitor().draw(held_picture_.data());
  bool drawn = false;
  WatchShows drawn_shows = WatchShows::paused;
  std::string drawn_status;
  while (watch_.holds() && !watch_.stops()) {
    if (stop_signal_caught() != 0 || x11_.window_lost()) break;
    const WatchShows shows = watch_.help()   ? WatchShows::help
                             : watch_.over() ? WatchShows::over
                                             : WatchShows::paused;
    const std::string status = watch_.status(machine_retraces(), watched_retraces_, refresh_hz_);
    if (!drawn || shows != drawn_shows || status != drawn_status || redraw_) {
      drawn = true;
      drawn_shows = shows;
      drawn_status = status;
      redraw_ = false;
      draw_watch_overlay(held_picture_.data(), overlaid_.data(), shows, status);
      show_picture(overlaid_.data());
      show_watch_status(true);
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 100) != 0) handle(event);
  }
  picture_held(held_picture_);
  show_picture(held_picture_.data());
  paced_ = false;
  show_watch_status(true);
}

void Window::hold_run_over() {
  watch_.run_ended();
  watch_hold();
}

// The next session's first picture is taken whatever the last one showed.
void Window::start_again() {
  watch_.restarted();
  inputs_ = std::make_unique<PictureInputs>();
  drawn_into_ = nullptr;
  paced_ = false;
  still_retraces_ = 0;
  redraw_ = true;
}

// Xlib, which SDL's window-manager header brings in, has a Window of its own.
using WindowHost = Window;

// Watches the recording `script` in `window` until the player ends watching: each run to
// its end, its last picture held there; a restart plays the recording again from power-on,
// a session of its own. 0 when the player ended watching; the session's status when a stop
// signal or the window's loss ended it, 2 when the recording could not be played.
int watch_runs(const HostOptions& options, const Script& script, ProgramEntry entry,
               WindowHost& window) {
  const RecordingHeading& heading = *script.recording();
  window.set_watched_retraces(heading.ended ? heading.end_retraces : 0);
  WatchControls& controls = window.watch_controls();
  for (;;) {
    const int status = run_session(options, script, entry, window);
    if (stop_signal_caught() != 0 || window.lost()) return status;
    if (controls.close_asked()) return 0;
    if (!controls.restart_asked()) {
      if (status == 2) return 2;  // said by the session
      // A replay that ends otherwise than its run is no longer that run: said, not hidden.
      if (heading.ended &&
          (status != heading.end_status || machine_retraces() != heading.end_retraces)) {
        std::fprintf(stderr,
                     "talmorix: %s: the replay ended with status %d after %llu retraces, the "
                     "run with status %d after %llu\n",
                     replayed_name(options).c_str(), status,
                     static_cast<unsigned long long>(machine_retraces()), heading.end_status,
                     static_cast<unsigned long long>(heading.end_retraces));
      }
      window.hold_run_over();
      if (stop_signal_caught() != 0 || window.lost()) return MACHINE_OFF;
      if (controls.close_asked()) return 0;
    }
    window.start_again();
  }
}

}  // namespace

void set_window_timing_observer(WindowTimingObserver* observer) { timing_observer = observer; }

namespace {

bool set_in_environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

int run_window(const HostOptions& options, std::optional<Script> script, ProgramEntry entry) {
  // A watched recording's game files are checked before any window opens.
  const bool watched = !options.watch.empty() && script && script->recording() != nullptr;
  if (watched) {
    ReplayDrive check;
    if (std::string problem = check.make(*script->recording(), options.data); !problem.empty()) {
      std::fprintf(stderr, "talmorix: %s: %s\n", replayed_name(options).c_str(), problem.c_str());
      return 2;
    }
  }
  // Without a display SDL would fall back to its offscreen driver: a window nobody sees,
  // waiting for input for ever. A driver the user names is the user's choice.
  if (!set_in_environment("SDL_VIDEODRIVER") && !set_in_environment("DISPLAY") &&
      !set_in_environment("WAYLAND_DISPLAY")) {
    std::fprintf(stderr,
                 "talmorix: no display to open the window on (neither DISPLAY nor "
                 "WAYLAND_DISPLAY is set); run with --headless\n");
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "talmorix: cannot open a window: %s (run with --headless)\n",
                 SDL_GetError());
    return 2;
  }
  start_gamepads();
  // The display named does not answer, and SDL fell back to a driver that shows nothing.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!set_in_environment("SDL_VIDEODRIVER") && driver != nullptr &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    std::fprintf(stderr,
                 "talmorix: cannot open a window: no display answers; run with "
                 "--headless\n");
    SDL_Quit();
    return 2;
  }
  int status = 2;
  bool lost = false;
  {
    WindowHost window(options);
    std::string error;
    if (window.open(options, error)) {
      // A game played in the window keeps its ranked races; a script's replay and a watched
      // run keep none.
      HostOptions played = options;
      if (played.keep_runs.empty() && played.script.empty())
        played.keep_runs = runs_directory(process_environment());
      status = watched ? watch_runs(options, *script, entry, window)
                       : run_session(played, std::move(script), entry, window);
    } else {
      std::fprintf(stderr, "talmorix: cannot open a window: %s (run with --headless)\n",
                   error.c_str());
    }
    lost = window.lost();
  }
  if (!lost) SDL_Quit();
  return status;
}

#endif  // TALMORIX_HAVE_SDL

int window_scale(int requested, int usable_width, int usable_height) {
  int fits = std::max(1, std::min(usable_width / MONITOR_WIDTH, usable_height / MONITOR_HEIGHT));
  return requested > 0 && requested <= fits ? requested : fits;
}

PictureRect picture_rect(int drawable_width, int drawable_height) {
  int scale = std::max(1,
                       std::min(drawable_width / MONITOR_WIDTH, drawable_height / MONITOR_HEIGHT));
  int width = MONITOR_WIDTH * scale, height = MONITOR_HEIGHT * scale;
  // The room left, or the part cut off, halved (towards zero): an odd pixel left over or cut
  // off is the right one or the one below.
  return {(drawable_width - width) / 2, (drawable_height - height) / 2, width, height};
}

namespace {

// One line widened `Scale` times: with the scale a constant, the compiler unrolls and widens
// the loop into the processor's vectors.
template <int Scale>
void widen_line(const uint32_t* in, uint32_t* out) {
  for (int x = 0; x < MONITOR_WIDTH; ++x) {
    for (int k = 0; k < Scale; ++k) out[Scale * x + k] = in[x];
  }
}

void widen_line(const uint32_t* in, uint32_t* out, int scale) {
  switch (scale) {
    case 1: std::memcpy(out, in, MONITOR_WIDTH * sizeof(uint32_t)); return;
    case 2: widen_line<2>(in, out); return;
    case 3: widen_line<3>(in, out); return;
    case 4: widen_line<4>(in, out); return;
    default:
      for (int x = 0; x < MONITOR_WIDTH; ++x) std::fill_n(out + x * scale, scale, in[x]);
  }
}

}  // namespace

void put_picture_lines(const uint32_t* picture, int first, int last, PictureRect where,
                       uint32_t* target, int width, int height, int pitch) {
  const int scale = std::max(1, where.width / MONITOR_WIDTH);
  const int left = std::max(0, where.x);
  const int right = std::min(width, where.x + where.width);
  if (left >= right) return;
  const bool whole_lines = left == where.x && right == where.x + where.width;
  for (int line = std::max(0, first); line < std::min(last, MONITOR_HEIGHT); ++line) {
    const int top = std::max(0, where.y + line * scale);
    const int bottom = std::min(height, where.y + (line + 1) * scale);
    if (top >= bottom) continue;
    const uint32_t* in = picture + static_cast<size_t>(line) * MONITOR_WIDTH;
    uint32_t* out = target + static_cast<size_t>(top) * pitch;
    if (whole_lines) {
      widen_line(in, out + left, scale);
    } else {  // the window is smaller than the picture: its middle
      for (int x = left; x < right; ++x) out[x] = in[(x - where.x) / scale];
    }
    for (int y = top + 1; y < bottom; ++y) {
      std::memcpy(target + static_cast<size_t>(y) * pitch + left, out + left,
                  static_cast<size_t>(right - left) * sizeof(uint32_t));
    }
  }
}

namespace {

#ifdef __SSE2__
// A stretch as vectors of four dots.
constexpr int STRETCH_VECTORS = PICTURE_STRETCH / 4;

// Four dots widened Scale times: Scale vectors, the leftmost first.
template <int Scale>
void widen_four(__m128i dots, __m128i* wide) {
  if constexpr (Scale == 1) {
    wide[0] = dots;
  } else if constexpr (Scale == 2) {
    wide[0] = _mm_unpacklo_epi32(dots, dots);
    wide[1] = _mm_unpackhi_epi32(dots, dots);
  } else if constexpr (Scale == 3) {
    wide[0] = _mm_shuffle_epi32(dots, 0x40);  // a a a b
    wide[1] = _mm_shuffle_epi32(dots, 0xA5);  // b b c c
    wide[2] = _mm_shuffle_epi32(dots, 0xFE);  // c d d d
  } else {
    wide[0] = _mm_shuffle_epi32(dots, 0x00);
    wide[1] = _mm_shuffle_epi32(dots, 0x55);
    wide[2] = _mm_shuffle_epi32(dots, 0xAA);
    wide[3] = _mm_shuffle_epi32(dots, 0xFF);
  }
}

// The marked stretches of a line, each widened once in the processor's vectors and stored from
// them on the `rows` display lines that repeat it.
template <int Scale>
void put_marked_stretches(const uint32_t* in, uint32_t* out, int rows, int pitch, uint64_t marked) {
  for (; marked != 0; marked &= marked - 1) {
    const int x = PICTURE_STRETCH * std::countr_zero(marked);
    __m128i wide[STRETCH_VECTORS * Scale];
    const auto* dots = reinterpret_cast<const __m128i*>(in + x);
    for (int i = 0; i < STRETCH_VECTORS; ++i) {
      widen_four<Scale>(_mm_loadu_si128(dots + i), wide + Scale * i);
    }
    for (int r = 0; r < rows; ++r) {
      auto* line = reinterpret_cast<__m128i*>(out + static_cast<size_t>(r) * pitch + Scale * x);
      // The image is megabytes that the server reads next, not this process: stored past
      // the caches, its lines are not first read in to be overwritten, and they do not push
      // the picture out. (Aligned where no bars shift the picture.)
      if ((reinterpret_cast<uintptr_t>(line) & 15) == 0) {
        for (int i = 0; i < STRETCH_VECTORS * Scale; ++i) _mm_stream_si128(line + i, wide[i]);
      } else {
        for (int i = 0; i < STRETCH_VECTORS * Scale; ++i) _mm_storeu_si128(line + i, wide[i]);
      }
    }
  }
}
#endif

#ifdef TALMORIX_WIDE_STRETCHES
// For each of the Scale registers of a widened stretch, the stretch's dot in each of its 16
// places.
template <int Scale>
struct WidePicks {
  alignas(64) int32_t dot[Scale][PICTURE_STRETCH] = {};
  constexpr WidePicks() {
    for (int k = 0; k < Scale; ++k) {
      for (int i = 0; i < PICTURE_STRETCH; ++i) dot[k][i] = (PICTURE_STRETCH * k + i) / Scale;
    }
  }
};
template <int Scale>
constexpr WidePicks<Scale> Picks{};

// The same with the processor's 512-bit registers: a stretch is one register, widened by Scale
// permutes into whole cache lines of the image. A line streamed whole leaves nothing for the
// processor to gather before it goes to memory, where 16-byte streams fill it in four parts.
template <int Scale>
__attribute__((target("avx512f"))) void put_marked_stretches_512(const uint32_t* in, uint32_t* out,
                                                                 int rows, int pitch,
                                                                 uint64_t marked) {
  static_assert(PICTURE_STRETCH == 16);
  __m512i picks[Scale];
  for (int k = 0; k < Scale; ++k) picks[k] = _mm512_load_si512(Picks<Scale>.dot[k]);
  for (; marked != 0; marked &= marked - 1) {
    const int x = PICTURE_STRETCH * std::countr_zero(marked);
    const __m512i dots = _mm512_loadu_si512(in + x);
    __m512i wide[Scale];
    // The zero-masked permute with all 16 places taken: the plain one starts from a register
    // left undefined, which the compiler then warns of.
    for (int k = 0; k < Scale; ++k) {
      wide[k] = _mm512_maskz_permutexvar_epi32(0xFFFF, picks[k], dots);
    }
    for (int r = 0; r < rows; ++r) {
      uint32_t* line = out + static_cast<size_t>(r) * pitch + Scale * x;
      if ((reinterpret_cast<uintptr_t>(line) & 63) == 0) {
        for (int k = 0; k < Scale; ++k) {
          _mm512_stream_si512(reinterpret_cast<__m512i*>(line + PICTURE_STRETCH * k), wide[k]);
        }
      } else {
        for (int k = 0; k < Scale; ++k) _mm512_storeu_si512(line + PICTURE_STRETCH * k, wide[k]);
      }
    }
  }
}

bool wide_stretches_available() {
  static const bool available = __builtin_cpu_supports("avx512f");
  return available;
}
#endif

// The same at a scale past those widened as constants.
void put_marked_stretches(const uint32_t* in, uint32_t* out, int rows, int pitch, int scale,
                          uint64_t marked) {
  for (; marked != 0; marked &= marked - 1) {
    const int x = PICTURE_STRETCH * std::countr_zero(marked);
    for (int r = 0; r < rows; ++r) {
      uint32_t* wide = out + static_cast<size_t>(r) * pitch + scale * x;
      for (int i = 0; i < PICTURE_STRETCH; ++i) std::fill_n(wide + scale * i, scale, in[x + i]);
    }
  }
}

// The marked stretches of the line `in` onto the `rows` lines from `out`, in the form for the
// scale and the processor.
void put_stretches(const uint32_t* in, uint32_t* out, int rows, int pitch, int scale,
                   uint64_t marked, [[maybe_unused]] bool wide_registers) {
#ifdef TALMORIX_WIDE_STRETCHES
  if (wide_registers && wide_stretches_available() && scale >= 2 && scale <= 4) {
    switch (scale) {
      case 2: put_marked_stretches_512<2>(in, out, rows, pitch, marked); return;
      case 3: put_marked_stretches_512<3>(in, out, rows, pitch, marked); return;
      default: put_marked_stretches_512<4>(in, out, rows, pitch, marked); return;
    }
  }
#endif
#ifdef __SSE2__
  switch (scale) {
    case 1: put_marked_stretches<1>(in, out, rows, pitch, marked); return;
    case 2: put_marked_stretches<2>(in, out, rows, pitch, marked); return;
    case 3: put_marked_stretches<3>(in, out, rows, pitch, marked); return;
    case 4: put_marked_stretches<4>(in, out, rows, pitch, marked); return;
    default: break;
  }
#endif
  put_marked_stretches(in, out, rows, pitch, scale, marked);
}

}  // namespace

bool put_marked_picture_line(const uint32_t* picture, int line, PictureRect where, uint32_t* target,
                             int width, int height, int pitch, uint64_t marked, int& left,
                             int& right, bool wide_registers) {
  static_assert(MONITOR_WIDTH % PICTURE_STRETCH == 0 && PICTURE_STRETCH % 4 == 0);
  marked &= MONITOR_WHOLE_LINE;
  if (line < 0 || line >= MONITOR_HEIGHT || marked == 0) return false;
  const int scale = std::max(1, where.width / MONITOR_WIDTH);
  const int top = std::max(0, where.y + line * scale);
  const int bottom = std::min(height, where.y + (line + 1) * scale);
  if (top >= bottom) return false;
  const bool whole_lines = where.x >= 0 && where.x + where.width <= width;
  if (!whole_lines) {
    // The window cuts the picture's lines: the line put whole.
    put_picture_lines(picture, line, line + 1, where, target, width, height, pitch);
    left = 0;
    right = MONITOR_WIDTH;
    return true;
  }
  put_stretches(picture + static_cast<size_t>(line) * MONITOR_WIDTH,
                target + static_cast<size_t>(top) * pitch + where.x, bottom - top, pitch, scale,
                marked, wide_registers);
  cover_stretches(marked, left, right);
  return true;
}
