// The window host from the outside, as the player starts it, at scale 1 on a virtual display of
// the benchmark's own: the time from the process's start to the first picture of the title on
// the screen (the first of the window's pixels that is not black, as the X server holds it),
// and the process's peak resident memory over a few seconds of the title.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include "bench/virtual_display.h"
#include "support/child_process.h"

#ifdef TALMORIX_HAVE_XLIB
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr char TitleScript[] = "wait 150\nquit\n";

// The game's window among the root window's children; 0 while there is none.
::Window game_window(Display* display) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
    return 0;
  }
  ::Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
      if (std::strcmp(name, "Talmorix") == 0) found = children[i];
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Whether the window shows anything but black.
bool shows_a_picture(Display* display, ::Window window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0 ||
      attributes.map_state != IsViewable) {
    return false;
  }
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool lit = false;
  for (int y = 0; y < image->height && !lit; y += 2) {
    for (int x = 0; x < image->width && !lit; x += 2)
      lit = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
  }
  XDestroyImage(image);
  return lit;
}

void BM_WindowStartAndMemory(benchmark::State& state) {
  bench::VirtualDisplay screen(1280, 1024);
  if (!screen.ready()) {
    state.SkipWithError("no Xvfb to run the window on");
    return;
  }
  Display* display = XOpenDisplay(screen.name().c_str());
  if (display == nullptr) {
    state.SkipWithError("the virtual display does not answer");
    return;
  }
  // A window not yet on the screen answers with an error, which is no reason to end.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const std::string directory = bench::game_directory().path();
  const std::string script = directory + "/title.script";
  write_text_file(script, TitleScript);
  double first_title_ms = -1, peak_mb = 0;
  for (auto _ : state) {
    ChildProcess game;
    if (!game.start({TALMORIX_BINARY, "--data", directory, "--script", script, "--scale", "1"}, {},
                    "/dev/null", "/dev/null")) {
      XCloseDisplay(display);
      state.SkipWithError("the window host did not start");
      return;
    }
    first_title_ms = -1;
    while (game.age() < 20) {
      ::Window window = game_window(display);
      if (window != 0 && shows_a_picture(display, window)) {
        first_title_ms = 1000 * game.age();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    int status = -1;
    const bool ended = game.wait(60, status);
    if (first_title_ms < 0 || !ended || status != MACHINE_OFF) {
      XCloseDisplay(display);
      state.SkipWithError("the window did not show the title");
      return;
    }
    peak_mb = game.peak_resident_mb();
    state.SetIterationTime(first_title_ms / 1000);
  }
  XCloseDisplay(display);
  state.counters["first_title_ms"] = first_title_ms;
  state.counters["first_title_goal_ms"] = 150;
  state.counters["peak_MB"] = peak_mb;
  state.counters["peak_goal_MB"] = 16;
}
BENCHMARK(BM_WindowStartAndMemory)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
#endif  // TALMORIX_HAVE_XLIB

BENCHMARK_MAIN();
