// The pause's mark and the help's text over the dimmed picture.
#include "host/window/pause_overlay.h"

#include <algorithm>
#include <cstring>

#include "host/picture/char_rom.h"
#include "host/picture/monitor.h"

namespace {

// Colours are 0xRRGGBB, the layout dimmed() halves channel by channel.
constexpr uint32_t BOX = 0x101830;
constexpr uint32_t FRAME = 0x8090C0;
constexpr uint32_t TEXT = 0xFFFFFF;
constexpr uint32_t HEADING = 0xFFE060;
constexpr int GLYPH_WIDTH = 8, GLYPH_HEIGHT = 16, MARGIN = 8;

// Half of each channel: the picture is still seen, plainly not running.
uint32_t dimmed(uint32_t pixel) { return (pixel >> 1) & 0x7F7F7Fu; }

// Clips the rectangle to the picture on all four sides, so a box too large for it writes nothing
// outside `out`. With x = -5 and width 20 a row starts at dot 0 and gets 15 dots; a rectangle
// wholly off one side gets a count of 0.
void fill(uint32_t* out, int x, int y, int width, int height, uint32_t colour) {
  for (int row = std::max(0, y); row < std::min(MONITOR_HEIGHT, y + height); ++row) {
    std::fill_n(out + static_cast<size_t>(row) * MONITOR_WIDTH + std::max(0, x),
                std::max(0, std::min(MONITOR_WIDTH, x + width) - std::max(0, x)), colour);
  }
}

// Draws just the lit dots of each character, so the box filled beforehand shows through as
// background. Each byte of `line` is one glyph, with no decoding of multi-byte characters.
void text(uint32_t* out, int x, int y, const std::string& line, uint32_t colour) {
  for (size_t i = 0; i < line.size(); ++i) {
    // The cast keeps bytes from 128 up from becoming negative where char is signed.
    const uint8_t* pattern = rom_single_pattern(static_cast<uint8_t>(line[i]));
    const int left = x + static_cast<int>(i) * GLYPH_WIDTH;
    // A glyph that would cross the left or right edge is dropped whole, while at the top and
    // bottom single rows are cut.
    if (left < 0 || left + GLYPH_WIDTH > MONITOR_WIDTH) continue;
    for (int row = 0; row < GLYPH_HEIGHT; ++row) {
      if (y + row < 0 || y + row >= MONITOR_HEIGHT) continue;
      uint32_t* dots = out + static_cast<size_t>(y + row) * MONITOR_WIDTH + left;
      for (int dot = 0; dot < GLYPH_WIDTH; ++dot) {
        // The highest bit is the leftmost dot: a row of 0x81 lights dots 0 and 7.
        if ((pattern[row] & (0x80 >> dot)) != 0) dots[dot] = colour;
      }
    }
  }
}

}  // namespace

// The first line becomes the heading, since draw_box colours it differently. An empty result means
// no box at all. Text added here must keep to OVERLAY_COLUMNS, as nothing wraps a long line.
std::vector<std::string> overlay_lines(PauseShows shows, HelpDevice device) {
  switch (shows) {
    case PauseShows::nothing: return {};
    case PauseShows::paused:
      return {"PAUSED", "", "Click or press a key to go on.", "F1: the controls"};
    case PauseShows::help: break;
  }
  std::vector<std::string> lines;
  switch (device) {
    case HelpDevice::mouse:
      lines = {"CONTROLS: MOUSE",
               "",
               "Click into the window to capture the mouse; that click is not the game's.",
               "Title: up and down choose START or EXIT, a click picks.",
               "Courses: sideways through them; left button picks, right goes back.",
               "Race: sideways turns the skier; straight down the slope is fastest.",
               "  A stopped skier walks the way they face while a button is held:",
               "  turn across the slope, then hold a button to walk free.",
               "  Both buttons or ESC abort the race.",
               "Name: point at a character of the grid and click.",
               "Ctrl+F10 lets the mouse go."};
      break;
    case HelpDevice::keys:
      lines = {"CONTROLS: KEYS",
               "",
               "Arrow keys move the mouse: up and down on the title, sideways through",
               "  the courses and to turn the skier, all four on the name grid.",
               "Space is the left button, X the right one.",
               "A stopped skier: turn with an arrow key, then hold Space to walk free.",
               "ESC goes back or aborts the race, Enter is Return."};
      break;
    case HelpDevice::pad:
      lines = {"CONTROLS: GAMEPAD",
               "",
               "The left stick or the D-pad moves, A is the left button, B the right one,",
               "  Start is ESC.",
               "A stopped skier: turn with the stick, then hold A to walk free.",
               "Both A and B at once abort the race."};
      break;
  }
  // These keys are the same for every device, so they are added once below its own lines. The
  // mouse's 11 lines and these 4 make the tallest help: 15 * 16 + 16 = 256 dots of the 400.
  lines.insert(lines.end(),
               {"", "F9 pauses (so does leaving the window), F11 full screen,",
                "Pause is STOP, PrintScreen a shot.", "F1 or Escape closes this help."});
  return lines;
}

namespace {

// The dimmed overlays stand in the middle; the bottom is for boxes over a picture that must stay
// readable.
enum class Place : uint8_t { middle, bottom };

// The box of `lines` in the middle of `out`, or along its bottom (where the game's screens
// keep least: the race's clock and marks stand at the top).
void draw_box(uint32_t* out, const std::vector<std::string>& lines, Place place) {
  if (lines.empty()) return;
  size_t columns = 0;
  for (const std::string& line : lines) columns = std::max(columns, line.size());
  // A line of 76 columns gives 76 * 8 + 16 = 624 dots, 626 with the frame, which fits the 640.
  // Beyond 80 columns x turns negative and glyphs at both ends are lost.
  const int width = static_cast<int>(columns) * GLYPH_WIDTH + 2 * MARGIN;
  const int height = static_cast<int>(lines.size()) * GLYPH_HEIGHT + 2 * MARGIN;
  const int x = (MONITOR_WIDTH - width) / 2;
  // At the bottom a margin stays free below the box: two lines are 48 dots high and start at 400 -
  // 48 - 8 = 344.
  const int y = place == Place::middle ? (MONITOR_HEIGHT - height) / 2
                                       : MONITOR_HEIGHT - height - MARGIN;
  // The frame is a filled rectangle one dot larger on each side, and the box drawn over it leaves
  // just the border, so the order matters.
  fill(out, x - 1, y - 1, width + 2, height + 2, FRAME);
  fill(out, x, y, width, height, BOX);
  for (size_t i = 0; i < lines.size(); ++i) {
    text(out, x + MARGIN, y + MARGIN + static_cast<int>(i) * GLYPH_HEIGHT, lines[i],
         i == 0 ? HEADING : TEXT);
  }
}

}  // namespace

// Writes every dot of `out` anew, so nothing of an earlier overlay remains. For
// PauseShows::nothing the picture is still dimmed and just the box is left out.
void draw_overlay(const uint32_t* picture, uint32_t* out, PauseShows shows, HelpDevice device) {
  for (int i = 0; i < MONITOR_PIXELS; ++i) out[i] = dimmed(picture[i]);
  draw_box(out, overlay_lines(shows, device), Place::middle);
}

// `status` goes into the heading while paused and on a line of its own otherwise. Its length is
// not checked here, and a long one widens the box.
std::vector<std::string> watch_overlay_lines(WatchShows shows, const std::string& status) {
  switch (shows) {
    case WatchShows::paused:
      // Two lines, to cover as little of the picture stepped through as it can.
      return {"PAUSED  " + status, "Space goes on, . or Right one frame, F1 the controls."};
    case WatchShows::over:
      return {"THE RUN IS OVER", status, "Home or R watches it again, Esc ends watching."};
    case WatchShows::help: break;
  }
  return {"WATCHING A RUN",
          "",
          "The recording is the only input: the game's own keys do nothing here.",
          "Space or P pauses and goes on.",
          ". or Right, paused: one frame on (running: holds at the next frame).",
          "1, 2, 4, 8: the speed against the wall; + and - double or halve it.",
          "Home or R: the run again from the start.",
          "F11 full screen; Esc or closing the window ends watching.",
          "",
          status,
          "F1 or Escape closes this help."};
}

void draw_watch_overlay(const uint32_t* picture, uint32_t* out, WatchShows shows,
                        const std::string& status) {
  // The help covers the picture; the pause and the end leave it to be seen as it stands.
  for (int i = 0; i < MONITOR_PIXELS; ++i) {
    // Copied even when not dimmed, because draw_box touches just its own area and the rest of
    // `out` would otherwise keep an older picture.
    out[i] = shows == WatchShows::help ? dimmed(picture[i]) : picture[i];
  }
  draw_box(out, watch_overlay_lines(shows, status),
           shows == WatchShows::help ? Place::middle : Place::bottom);
}
