// The host with a window (SDL2): the monitor's picture in a window of its own, the host's
// mouse and keyboard as the machine's, and the machine on the steady clock at its own retrace
// rate.
//
// The picture: at every retrace the monitor draws the 640 x 400 picture into a buffer, which
// goes into a streaming texture; the renderer scales it by a whole number with
// nearest-neighbour sampling into the middle of the window, black bars around it, so every
// dot stays square and sharp at any window size. The first size is --scale times 640 x 400,
// or the largest whole multiple that fits the screen.
//
// The clock: the machine asks the host to wait until the next event is due
// (HostHooks::wait_until); the window sleeps in SDL's event wait meanwhile, so input reaches
// the machine as soon as it comes, and the retrace falls on time however fast the screen's
// own refresh is. No vsync: the emulated retrace, not the screen's, paces the program.
#pragma once

#include <optional>

#include "host/options.h"
#include "host/script.h"
#include "platform/machine.h"

// The whole multiple of 640 x 400 for the window: `requested` when it is given (non-zero),
// otherwise the largest that fits a usable area of usable_width x usable_height, at least 1.
int window_scale(int requested, int usable_width, int usable_height);

int run_window(const HostOptions& options, std::optional<Script> script, ProgramEntry entry);
