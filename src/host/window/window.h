// The host with a window (SDL2): the monitor's picture in a window of its own, the host's
// mouse and keyboard as the machine's, and the machine on the steady clock at its own retrace
// rate.
//
// The picture: at every retrace the monitor draws the 640 x 400 picture; when it differs from
// the one on the screen, it is scaled by a whole number into the middle of the drawable (the
// window's pixels, more than its size in desktop units on a HiDPI desktop), black bars around
// it, so every dot stays square and sharp at any window size (a window smaller than the
// picture shows its middle). Where the display has a graphics processor, an accelerated
// renderer scales a streaming texture, in step with vsync; elsewhere (Xvfb, a display across
// the network) no renderer is made at all: the changed lines are widened straight into the
// window's shared-memory image and only those bands sent to the server. The first size is
// --scale times 640 x 400 when that fits the screen, else the largest whole multiple that
// does. Where the window system leaves things to Xlib's defaults or to a window manager that
// is not there, x11_window.h steps in.
//
// The clock: the machine runs on the steady clock, its own time held to the wall, and asks
// the host to wait until the next event is due (HostHooks::wait_until); the window sleeps in
// SDL's event wait meanwhile, and wakes at retraces only: the mouse clock's ticks in between
// run together at the retrace, a picture still for a second wakes it at every fourth
// retrace, and input wakes it at once, each tick and retrace still taking the input that came
// before its own moment. What the program does is then exactly what a headless run of the
// same input does. Frames go to the screen in that wait, in step with the display's vsync
// where the renderer has one, but only when the display's next blank comes before the
// machine's next retrace (present_pacing.h): the emulated retrace, not the screen's, paces
// the program, and the game runs at its own speed on a display of any refresh rate.
//
// Watching a recording (--watch) is the exception: the machine runs on the virtual clock of
// its headless replay, the recording its only input, and the window holds it to the wall at
// each retrace at 1, 2, 4 or 8 times its speed, pausing and stepping there
// (watch_controls.h); the picture drops frames at speed, the machine none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "host/options/options.h"
#include "host/picture/monitor.h"
#include "host/script/script.h"
#include "platform/machine.h"

// The whole multiple of 640 x 400 for the window: the largest that fits a usable area of
// usable_width x usable_height (at least 1), or `requested` (non-zero) when that fits too.
int window_scale(int requested, int usable_width, int usable_height);

// Where the picture goes in a drawable of drawable_width x drawable_height pixels: the largest
// whole multiple of 640 x 400 that fits, centred. A drawable narrower or lower than the
// picture shows it at scale 1, its middle: every dot stays whole and square, and what does
// not fit is cut off evenly on both sides (the rectangle then starts above or left of the
// drawable).
struct PictureRect {
  int x, y, width, height;
};
PictureRect picture_rect(int drawable_width, int drawable_height);

// Lines first..last - 1 of the 640 x 400 picture, widened to `where` (picture_rect of the
// target's size), into a target of width x height pixels whose lines are `pitch` pixels
// apart: each line widened once, the display lines that repeat it copied, and what falls
// outside the target left out.
void put_picture_lines(const uint32_t* picture, int first, int last, PictureRect where,
                       uint32_t* target, int width, int height, int pitch);

// Line `line` of the picture put as put_picture_lines puts it, but only the monitor's stretches
// marked in `marked` (those that changed since the target last took the line): a race moves
// its objects by a few dots a picture, and the snow between them, the same from one picture to
// the next, is neither widened nor written into the image again. Whether any dot was put;
// [left, right) grows to cover the picture's columns that were. `wide_registers` false keeps
// to the 16-byte vectors on a processor that has 512-bit ones as well, so that both forms are
// tested there.
constexpr int PICTURE_STRETCH = MONITOR_STRETCH_DOTS;
bool put_marked_picture_line(const uint32_t* picture, int line, PictureRect where, uint32_t* target,
                             int width, int height, int pitch, uint64_t marked, int& left,
                             int& right, bool wide_registers = true);

int run_window(const HostOptions& options, std::optional<Script> script, ProgramEntry entry);

// The window as the desktop reaches it: linked into the program, or in a module of its own
// that the program loads only when it opens a window, so that a run without one never maps
// SDL. The module holds the window's code alone and takes the rest of the host from the
// program that loads it; it carries this table under the name WINDOW_MODULE_SYMBOL, whose
// stamp says which program it fits: the version and the sizes of what is handed over.
using WindowRun = int (*)(const HostOptions& options, std::optional<Script> script,
                          ProgramEntry entry);
struct WindowModule {
  const char* version;
  size_t options_size, script_size;
  WindowRun run;
};
constexpr const char* WINDOW_MODULE_SYMBOL = "talmorix_window_module";
extern "C" const WindowModule talmorix_window_module;
