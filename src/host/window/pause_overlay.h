// What the window draws over the picture while its pause or help shows: the picture dimmed,
// and a box of the host's own text in the character ROM's 8 x 16 dots, legible at scale 1.
// The machine's memory is not touched: the overlay is a picture of the host's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/window/window_pause.h"

// The lines of the box for what shows (none for nothing), at most OVERLAY_COLUMNS each.
std::vector<std::string> overlay_lines(PauseShows shows, HelpDevice device);
constexpr int OVERLAY_COLUMNS = 76;

// `out` (640 x 400) becomes `picture` with the overlay of `shows` on it.
void draw_overlay(const uint32_t* picture, uint32_t* out, PauseShows shows, HelpDevice device);

// What a watched run (talmorix --watch) shows over its picture: its help (the picture dimmed
// under it), or the mark of its pause or of the run's end along the bottom with `status`
// (where the run stands), the picture left as it is.
enum class WatchShows : uint8_t { paused, help, over };
std::vector<std::string> watch_overlay_lines(WatchShows shows, const std::string& status);
void draw_watch_overlay(const uint32_t* picture, uint32_t* out, WatchShows shows,
                        const std::string& status);
