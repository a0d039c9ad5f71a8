// What the monitor's picture is made of: the four planes of the shown graphics page, the
// text screen's 80 x 25 cells, the palette and the user glyphs (by their write counts), and
// the display's settings (graphics shown, the page, display lines per VRAM line). A host
// keeps a copy, so that it can tell for a few kilobytes' comparison whether the picture can
// have changed since it last drew it, without drawing it, and which of its display lines.
#pragma once

#include <cstdint>

#include "host/picture/monitor.h"

class PictureInputs {
 public:
  // Takes the machine's state as it is now; true when the picture can differ from the last
  // take's (the first take always can): a byte of VRAM below the last line the display shows
  // is no difference.
  bool changed();
  // The same, and marks in `lines` each display line whose picture can differ from the last
  // take's (every line at the first take, when the graphics are switched on or off, the lines
  // per VRAM line change, a colour of the palette changes or a glyph is written): a VRAM
  // line's bytes mark the display lines that show it, a text row's cells its 16 lines. The
  // shown page's bytes are compared with those of the page shown before, so a page flip marks
  // only the lines the two pages differ in, and a palette written with the colours it had
  // marks none. Lines already marked stay marked. A change nothing shows (past the last shown
  // VRAM line) marks none.
  bool changed(MonitorLines& lines);
  // The same, marking of each such line the stretches that can differ: those in which a byte
  // of the VRAM line it shows differs, and the whole line where a text cell, a colour or a
  // glyph can change it.
  bool changed(MonitorStretches& stretches);

 private:
  static constexpr int PLANE_BYTES = 32768;
  static constexpr int TEXT_CELLS = 80 * 25;

  struct Settings {
    bool shown;
    uint8_t page;
    uint8_t lines_per_row;
    uint32_t palette_generation;
    uint32_t glyph_generation;
    bool operator==(const Settings&) const = default;
  };

  // What makes every line of the picture change.
  struct Whole {
    bool shown;
    uint8_t lines_per_row;
    uint8_t colours[3][16];
    uint32_t glyph_generation;
    bool operator==(const Whole&) const = default;
  };

  bool taken_ = false;
  Settings settings_{};
  Whole whole_{};
  uint8_t planes_[4][PLANE_BYTES] = {};
  uint16_t cells_[TEXT_CELLS] = {};
  uint16_t attributes_[TEXT_CELLS] = {};
};
