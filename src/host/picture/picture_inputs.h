// What the monitor's picture is made of: the four planes of the shown graphics page, the
// text screen's 80 x 25 cells, the palette and the user glyphs (by their write counts), and
// the display's settings (graphics shown, the page, display lines per VRAM line). A host
// keeps a copy, so that it can tell for a few kilobytes' comparison whether the picture can
// have changed since it last drew it, without drawing it.
#pragma once

#include <cstdint>

class PictureInputs {
 public:
  // Takes the machine's state as it is now; true when it differs from the last take (the
  // first take always does).
  bool changed();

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

  bool taken_ = false;
  Settings settings_{};
  uint8_t planes_[4][PLANE_BYTES] = {};
  uint16_t cells_[TEXT_CELLS] = {};
  uint16_t attributes_[TEXT_CELLS] = {};
};
