// The monitor's picture, drawn text row by text row: a band of graphics, then the row of
// text over it.
#include "host/picture/monitor.h"

#include <algorithm>
#include <cstring>

#include "host/picture/char_rom.h"
#include "host/picture/monitor_lines.h"
#include "platform/machine.h"
#include "platform/face/pc98.h"

namespace {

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

using Pixels4 = uint32_t __attribute__((vector_size(16)));

uint32_t attribute_colour(uint8_t attribute) {
  return monitor_rgb(attribute & 0x40 ? 255 : 0, attribute & 0x80 ? 255 : 0,
                     attribute & 0x20 ? 255 : 0);
}

// Whether the 16 lines of a half, `stride` bytes apart, have no dot.
bool blank(const uint8_t* lines, int stride) {
  uint8_t any = 0;
  for (int y = 0; y < CELL_LINES; ++y) any |= lines[y * stride];
  return any == 0;
}

// One half (8 dots wide) of a pattern whose lines are `stride` bytes apart, at cell (x, y).
void draw_half(uint32_t* pixels, int column, int row, const uint8_t* lines, int stride,
               uint8_t attribute) {
  if ((attribute & 0x01) == 0) return;  // secret
  if ((attribute & 0x04) == 0 && blank(lines, stride)) return;  // most cells are spaces
  const uint32_t colour = attribute_colour(attribute);
  const Pixels4 ink = {colour, colour, colour, colour};
  uint8_t invert = attribute & 0x04 ? 0xFF : 0x00;
  uint32_t* target = pixels + row * CELL_LINES * MONITOR_WIDTH + column * CELL_DOTS;
  for (int y = 0; y < CELL_LINES; ++y, target += MONITOR_WIDTH) {
    uint8_t dots = static_cast<uint8_t>(lines[y * stride] ^ invert);
    if (dots == 0) continue;
    // Four pixels to a vector: the compiler's vector type becomes the processor's own
    // where it has one.
    for (int half = 0; half < 8; half += 4) {
      Pixels4 mask, pixel;
      std::memcpy(&mask, Mask.dots[dots] + half, sizeof mask);
      std::memcpy(&pixel, target + half, sizeof pixel);
      pixel = (pixel & ~mask) | (ink & mask);
      std::memcpy(target + half, &pixel, sizeof pixel);
    }
  }
}

// The 32-byte pattern of a JIS character whose cell word is `word`.
const uint8_t* double_pattern(uint16_t word) {
  uint8_t first = static_cast<uint8_t>((word & 0x7F) + 0x20);
  uint8_t second = static_cast<uint8_t>(word >> 8);
  if (first == 0x76 || first == 0x77) {
    return pc98().glyphs.patterns[(first - 0x76) * 128 + (second & 0x7F)];
  }
  return rom_double_pattern(static_cast<uint16_t>(first << 8 | second));
}

// Display lines from..to - 1 of the graphics; `colours` is null while the graphics are off.
void draw_graphics_band(uint32_t* pixels, const LineColours* colours, int from, int to) {
  const GraphicsState& graphics = pc98().graphics;
  if (colours == nullptr) {
    std::fill(pixels + from * MONITOR_WIDTH, pixels + to * MONITOR_WIDTH, monitor_rgb(0, 0, 0));
    return;
  }
  const int repeat = graphics.lines_per_row == 0 ? 1 : graphics.lines_per_row;
  const auto& page = graphics.planes[graphics.display_page & 1];
  for (int display_line = from; display_line < to;) {
    uint32_t* line = pixels + display_line * MONITOR_WIDTH;
    const int vram_line = display_line / repeat;
    if (vram_line >= PAGE_LINES) {
      std::fill(line, pixels + to * MONITOR_WIDTH, monitor_rgb(0, 0, 0));
      return;
    }
    const int offset = vram_line * BYTES_PER_LINE;
    const uint8_t* const planes[4] = {page[0] + offset, page[1] + offset, page[2] + offset,
                                      page[3] + offset};
    // The line goes straight onto the next display line that repeats it as well; copies
    // serve any further ones.
    const bool twice = display_line + 1 < to && (display_line + 1) / repeat == vram_line;
    convert_line(planes, *colours, line, twice ? line + MONITOR_WIDTH : nullptr);
    int next = display_line + (twice ? 2 : 1);
    for (; next < to && next / repeat == vram_line; ++next) {
      std::memcpy(pixels + next * MONITOR_WIDTH, line, MONITOR_WIDTH * sizeof(uint32_t));
    }
    display_line = next;
  }
}

// Most cells hold a single-width space: each single-width code's pattern is looked up and
// judged blank or not once a picture.
struct SinglePatterns {
  const uint8_t* pattern[256] = {};
  bool empty[256] = {};
  const uint8_t* get(uint8_t code) {
    if (pattern[code] == nullptr) {
      pattern[code] = rom_single_pattern(code);
      empty[code] = blank(pattern[code], 1);
    }
    return pattern[code];
  }
};

void draw_text_row(uint32_t* pixels, int row, SinglePatterns& singles) {
  const TextState& text = pc98().text;
  for (int column = 0; column < TEXT_COLUMNS; ++column) {
    int cell = row * TEXT_COLUMNS + column;
    uint16_t word = text.cells[cell];
    uint8_t attribute = static_cast<uint8_t>(text.attributes[cell]);
    if ((word & 0xFF00) == 0) {
      const auto code = static_cast<uint8_t>(word);
      const uint8_t* pattern = singles.get(code);
      if (singles.empty[code] && (attribute & 0x04) == 0) continue;
      draw_half(pixels, column, row, pattern, 1, attribute);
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
      draw_half(pixels, column, row, pattern + 1, 2,
                static_cast<uint8_t>(text.attributes[cell + 1]));
    }
  }
}

}  // namespace

void Monitor::update_palette() {
  const PaletteState& palette = pc98().palette;
  if (palette_valid_ && palette.generation == palette_generation_) return;
  for (int i = 0; i < 16; ++i) {
    colours_[i] = monitor_rgb(static_cast<uint8_t>(17 * (palette.red[i] & 15)),
                              static_cast<uint8_t>(17 * (palette.green[i] & 15)),
                              static_cast<uint8_t>(17 * (palette.blue[i] & 15)));
  }
  palette_generation_ = palette.generation;
  palette_valid_ = true;
}

// Text row by text row: a band of 16 display lines of graphics, then the text row over it
// while the band is still in the processor's cache.
void Monitor::draw(uint32_t* pixels) {
  const bool shown = pc98().graphics.shown;
  if (shown) update_palette();
  const LineColours colours(colours_);
  SinglePatterns singles;
  for (int row = 0; row < TEXT_ROWS; ++row) {
    draw_graphics_band(pixels, shown ? &colours : nullptr, row * CELL_LINES,
                       (row + 1) * CELL_LINES);
    draw_text_row(pixels, row, singles);
  }
}
