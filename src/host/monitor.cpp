#include "host/monitor.h"

#include <algorithm>
#include <cstring>

#include "host/char_rom.h"
#include "platform/machine.h"

namespace {

constexpr int VRAM_BYTES_PER_LINE = 80;
constexpr int VRAM_LINES = 400;
constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 25;
constexpr int CELL_LINES = 16;

// Byte i of Spread[b] (little-endian, byte 0 the leftmost dot) is bit 7 - i of b: eight
// pixels' worth of one plane at once, so that four lookups give eight colour indexes.
struct SpreadTable {
  uint64_t bits[256];
  constexpr SpreadTable() : bits() {
    for (int b = 0; b < 256; ++b) {
      uint64_t v = 0;
      for (int i = 0; i < 8; ++i) v |= uint64_t((b >> (7 - i)) & 1) << (8 * i);
      bits[b] = v;
    }
  }
};
constexpr SpreadTable Spread;

// Mask[b][x] is all ones where dot x of the pattern byte b is set: a cell line is blended in
// without a branch per dot.
struct MaskTable {
  uint32_t dots[256][8];
  constexpr MaskTable() : dots() {
    for (int b = 0; b < 256; ++b) {
      for (int x = 0; x < 8; ++x) dots[b][x] = (b & (0x80 >> x)) ? 0xFFFFFFFFu : 0u;
    }
  }
};
constexpr MaskTable Mask;

uint32_t attribute_colour(uint8_t attribute) {
  return monitor_rgb(attribute & 0x40 ? 255 : 0, attribute & 0x80 ? 255 : 0,
                     attribute & 0x20 ? 255 : 0);
}

// One half (8 dots wide) of a pattern whose lines are `stride` bytes apart, at cell (x, y).
void draw_half(uint32_t* pixels, int column, int row, const uint8_t* lines, int stride,
               uint8_t attribute) {
  if ((attribute & 0x01) == 0) return;  // secret
  uint32_t colour = attribute_colour(attribute);
  uint8_t invert = attribute & 0x04 ? 0xFF : 0x00;
  uint32_t* target = pixels + row * CELL_LINES * MONITOR_WIDTH + column * 8;
  for (int y = 0; y < CELL_LINES; ++y, target += MONITOR_WIDTH) {
    uint8_t dots = uint8_t(lines[y * stride] ^ invert);
    if (dots == 0) continue;
    const uint32_t* mask = Mask.dots[dots];
    for (int x = 0; x < 8; ++x) target[x] = (target[x] & ~mask[x]) | (colour & mask[x]);
  }
}

// The 32-byte pattern of a JIS character whose cell word is `word`.
const uint8_t* double_pattern(uint16_t word) {
  uint8_t first = uint8_t((word & 0x7F) + 0x20);
  uint8_t second = uint8_t(word >> 8);
  if (first == 0x76 || first == 0x77) {
    return pc98().glyphs.patterns[(first - 0x76) * 128 + (second & 0x7F)];
  }
  return rom_double_pattern(uint16_t(first << 8 | second));
}

}  // namespace

void Monitor::update_palette() {
  const PaletteState& palette = pc98().palette;
  if (palette_valid_ && palette.generation == palette_generation_) return;
  for (int i = 0; i < 16; ++i) {
    colours_[i] = monitor_rgb(uint8_t(17 * (palette.red[i] & 15)),
                              uint8_t(17 * (palette.green[i] & 15)),
                              uint8_t(17 * (palette.blue[i] & 15)));
  }
  palette_generation_ = palette.generation;
  palette_valid_ = true;
}

void Monitor::draw(uint32_t* pixels) {
  draw_graphics(pixels);
  draw_text(pixels);
}

void Monitor::draw_graphics(uint32_t* pixels) {
  const GraphicsState& graphics = pc98().graphics;
  if (!graphics.shown) {
    std::fill(pixels, pixels + MONITOR_PIXELS, monitor_rgb(0, 0, 0));
    return;
  }
  update_palette();
  int repeat = graphics.lines_per_row == 0 ? 1 : graphics.lines_per_row;
  const auto& page = graphics.planes[graphics.display_page & 1];
  for (int display_line = 0; display_line < MONITOR_HEIGHT;) {
    uint32_t* line = pixels + display_line * MONITOR_WIDTH;
    int vram_line = display_line / repeat;
    if (vram_line >= VRAM_LINES) {
      std::fill(line, pixels + MONITOR_PIXELS, monitor_rgb(0, 0, 0));
      return;
    }
    const int offset = vram_line * VRAM_BYTES_PER_LINE;
    uint32_t* out = line;
    for (int column = 0; column < VRAM_BYTES_PER_LINE; ++column, out += 8) {
      int at = offset + column;
      uint64_t indexes = Spread.bits[page[0][at]] | Spread.bits[page[1][at]] << 1 |
                         Spread.bits[page[2][at]] << 2 | Spread.bits[page[3][at]] << 3;
      for (int x = 0; x < 8; ++x) out[x] = colours_[(indexes >> (8 * x)) & 0x0F];
    }
    // The same VRAM line on the display lines that repeat it.
    int next = display_line + 1;
    for (; next < MONITOR_HEIGHT && next / repeat == vram_line; ++next) {
      std::memcpy(pixels + next * MONITOR_WIDTH, line, MONITOR_WIDTH * sizeof(uint32_t));
    }
    display_line = next;
  }
}

void Monitor::draw_text(uint32_t* pixels) {
  const TextState& text = pc98().text;
  for (int row = 0; row < TEXT_ROWS; ++row) {
    for (int column = 0; column < TEXT_COLUMNS; ++column) {
      int cell = row * TEXT_COLUMNS + column;
      uint16_t word = text.cells[cell];
      uint8_t attribute = uint8_t(text.attributes[cell]);
      if ((word & 0xFF00) == 0) {
        draw_half(pixels, column, row, rom_single_pattern(uint8_t(word)), 1, attribute);
        continue;
      }
      const uint8_t* pattern = double_pattern(word);
      if (word & 0x80) {  // a right half whose left half is gone
        draw_half(pixels, column, row, pattern + 1, 2, attribute);
        continue;
      }
      draw_half(pixels, column, row, pattern, 2, attribute);
      if (column + 1 < TEXT_COLUMNS) {
        ++column;
        draw_half(pixels, column, row, pattern + 1, 2, uint8_t(text.attributes[cell + 1]));
      }
    }
  }
}
