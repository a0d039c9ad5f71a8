// The monitor's picture, drawn text row by text row: the row's text dots gathered, then its
// display lines converted from the planes with the dots blended in, each pixel stored once.
#include "host/picture/monitor.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "host/picture/char_rom.h"
#include "host/picture/monitor_lines.h"
#include "platform/face/pc98.h"
#include "platform/machine.h"

namespace {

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

// The 32-byte pattern of a JIS character whose cell word is `word`.
const uint8_t* double_pattern(uint16_t word) {
  uint8_t first = static_cast<uint8_t>((word & 0x7F) + 0x20);
  uint8_t second = static_cast<uint8_t>(word >> 8);
  if (first == 0x76 || first == 0x77) {
    return pc98().glyphs.patterns[(first - 0x76) * 128 + (second & 0x7F)];
  }
  return rom_double_pattern(static_cast<uint16_t>(first << 8 | second));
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

// The dots of a text row with each cell's ink: what the line conversion blends over the
// graphics. A cell's 16 lines are gathered together, then turned into lines of 80 cells, so
// that the dots of a stretch of a line are one mask of its pixels.
struct RowText {
  uint8_t cells[TEXT_COLUMNS][CELL_LINES];
  uint8_t dots[CELL_LINES][TEXT_COLUMNS];
  uint32_t ink[TEXT_COLUMNS];
  uint32_t lines_with_dots;  // bit y: line y has a dot at all
};

// A pattern byte has its leftmost dot in bit 7; the line conversion takes a cell's dots with the
// leftmost in bit 0, as a mask of its eight pixels: the bits swapped by halves, then quarters,
// then pairs.
#ifdef __SSE2__
__m128i reversed_bits(__m128i bytes) {
  const auto swap = [](__m128i v, int shift, char mask) {
    const __m128i low = _mm_set1_epi8(mask);
    return _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, shift), low),
                        _mm_slli_epi16(_mm_and_si128(v, low), shift));
  };
  return swap(swap(swap(bytes, 4, 0x0F), 2, 0x33), 1, 0x55);
}
#else
uint8_t reversed_bits(uint8_t b) {
  b = static_cast<uint8_t>((b >> 4 & 0x0F) | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b >> 2 & 0x33) | (b & 0x33) << 2);
  return static_cast<uint8_t>((b >> 1 & 0x55) | (b & 0x55) << 1);
}
#endif

// Which 8 dots of a pattern a cell shows: the 16 bytes of a single-width one, or the left
// (even) or right (odd) bytes of the 32 of a double-width one.
enum class Half { single, left, right };

// One half of `pattern` in `column`: its 16 lines as they show (reversed or not).
void put_half(RowText& text, int column, const uint8_t* pattern, Half half, uint8_t attribute) {
  if ((attribute & 0x01) == 0) return;  // secret
  const uint8_t invert = attribute & 0x04 ? 0xFF : 0x00;
  uint32_t lit = 0;
#ifdef __SSE2__
  // The 16 lines at once, the halves of a double pattern taken apart by packing its words.
  __m128i lines;
  if (half == Half::single) {
    lines = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern));
  } else {
    __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern));
    __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern + 16));
    if (half == Half::left) {
      const __m128i low = _mm_set1_epi16(0x00FF);
      first = _mm_and_si128(first, low);
      second = _mm_and_si128(second, low);
    } else {
      first = _mm_srli_epi16(first, 8);
      second = _mm_srli_epi16(second, 8);
    }
    lines = _mm_packus_epi16(first, second);
  }
  lines = _mm_xor_si128(lines, _mm_set1_epi8(static_cast<char>(invert)));
  lines = reversed_bits(lines);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(text.cells[column]), lines);
  lit = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lines, _mm_setzero_si128()))) &
        0xFFFFu;
#else
  const int stride = half == Half::single ? 1 : 2;
  const uint8_t* first = pattern + (half == Half::right ? 1 : 0);
  // Read whole before the row is written: byte stores may alias any byte.
  uint8_t dots[CELL_LINES];
  for (int y = 0; y < CELL_LINES; ++y) {
    dots[y] = reversed_bits(static_cast<uint8_t>(first[y * stride] ^ invert));
  }
  std::memcpy(text.cells[column], dots, sizeof dots);
  for (int y = 0; y < CELL_LINES; ++y) lit |= static_cast<uint32_t>(dots[y] != 0) << y;
#endif
  text.ink[column] = attribute_colour(attribute);
  text.lines_with_dots |= lit;
}

void take_cells(RowText& out, int row, SinglePatterns& singles);

// The gathered cells turned into lines: 16 cells at a time, the 16 x 16 bytes transposed by
// four rounds of interleaving row i with row i + 8.
void cells_into_lines(RowText& text) {
#ifdef __SSE2__
  for (int first = 0; first < TEXT_COLUMNS; first += 16) {
    __m128i x[16];
    for (int i = 0; i < 16; ++i) {
      x[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.cells[first + i]));
    }
    for (int round = 0; round < 4; ++round) {
      __m128i y[16];
      for (int i = 0; i < 8; ++i) {
        y[2 * i] = _mm_unpacklo_epi8(x[i], x[i + 8]);
        y[2 * i + 1] = _mm_unpackhi_epi8(x[i], x[i + 8]);
      }
      std::memcpy(x, y, sizeof x);
    }
    for (int y = 0; y < CELL_LINES; ++y) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&text.dots[y][first]), x[y]);
    }
  }
#else
  for (int y = 0; y < CELL_LINES; ++y) {
    for (int column = 0; column < TEXT_COLUMNS; ++column)
      text.dots[y][column] = text.cells[column][y];
  }
#endif
}

void take_text_row(RowText& out, int row, SinglePatterns& singles) {
  take_cells(out, row, singles);
  if (out.lines_with_dots != 0) cells_into_lines(out);
}

void take_cells(RowText& out, int row, SinglePatterns& singles) {
  std::memset(out.cells, 0, sizeof out.cells);
  out.lines_with_dots = 0;
  const TextState& text = pc98().text;
  for (int column = 0; column < TEXT_COLUMNS; ++column) {
    int cell = row * TEXT_COLUMNS + column;
    uint16_t word = text.cells[cell];
    uint8_t attribute = static_cast<uint8_t>(text.attributes[cell]);
    if ((word & 0xFF00) == 0) {
      const auto code = static_cast<uint8_t>(word);
      const uint8_t* pattern = singles.get(code);
      if (singles.empty[code] && (attribute & 0x04) == 0) continue;  // most cells are spaces
      put_half(out, column, pattern, Half::single, attribute);
      continue;
    }
    const uint8_t* pattern = double_pattern(word);
    if (word & 0x80) {  // a right half whose left half is gone
      put_half(out, column, pattern, Half::right, attribute);
      continue;
    }
    put_half(out, column, pattern, Half::left, attribute);
    if (column + 1 < TEXT_COLUMNS) {
      ++column;
      put_half(out, column, pattern, Half::right, static_cast<uint8_t>(text.attributes[cell + 1]));
    }
  }
}

// Black behind the text: the graphics display off, or lines below the last VRAM line.
const LineColours& black() {
  static const uint32_t Black[16] = {
      monitor_rgb(0, 0, 0), monitor_rgb(0, 0, 0), monitor_rgb(0, 0, 0), monitor_rgb(0, 0, 0),
      monitor_rgb(0, 0, 0), monitor_rgb(0, 0, 0), monitor_rgb(0, 0, 0), monitor_rgb(0, 0, 0),
      monitor_rgb(0, 0, 0), monitor_rgb(0, 0, 0), monitor_rgb(0, 0, 0), monitor_rgb(0, 0, 0),
      monitor_rgb(0, 0, 0), monitor_rgb(0, 0, 0), monitor_rgb(0, 0, 0), monitor_rgb(0, 0, 0)};
  static const LineColours colours(Black);
  return colours;
}

// The conversion's stretches of 64 dots that hold a marked one of the monitor's.
uint16_t converted(uint64_t marks) {
  constexpr int Each = STRETCH_BYTES * DOTS_PER_BYTE / MONITOR_STRETCH_DOTS;
  static_assert(Each * MONITOR_STRETCH_DOTS == STRETCH_BYTES * DOTS_PER_BYTE);
  constexpr uint64_t One = (uint64_t{1} << Each) - 1;
  uint16_t stretches = 0;
  for (int s = 0; marks != 0; ++s, marks >>= Each) {
    stretches |= static_cast<uint16_t>((marks & One) != 0) << s;
  }
  return stretches;
}

// Display lines 16 row..16 row + 15: the graphics (`colours` null while they are off) with
// the row's text blended in as each line is converted, so every pixel is stored once. A VRAM
// line goes straight onto the next display line that repeats it as well. With `marks`, only
// the marked stretches of the marked display lines are drawn (and those of the line that
// repeats a marked one: the same pixels, but for the text's).
void draw_row(uint32_t* pixels, const LineColours* colours, int row, const RowText& text,
              const uint64_t* marks, bool shared) {
  static const uint8_t Clear[BYTES_PER_LINE] = {};
  const GraphicsState& graphics = pc98().graphics;
  const int repeat = graphics.lines_per_row == 0 ? 1 : graphics.lines_per_row;
  const auto& page = graphics.planes[graphics.display_page & 1];
  const int from = row * CELL_LINES, to = from + CELL_LINES;
  for (int display_line = from; display_line < to;) {
    const int vram_line = display_line / repeat;
    const bool lit = colours != nullptr && vram_line < PAGE_LINES;
    const int offset = vram_line * BYTES_PER_LINE;
    const uint8_t* const planes[4] = {
        lit ? page[0] + offset : Clear, lit ? page[1] + offset : Clear,
        lit ? page[2] + offset : Clear, lit ? page[3] + offset : Clear};
    const bool twice = display_line + 1 < to && (display_line + 1) / repeat == vram_line;
    const uint16_t stretches =
        marks == nullptr ? ALL_STRETCHES
                         : converted(marks[display_line] | (twice ? marks[display_line + 1] : 0));
    if (stretches == 0) {
      display_line += twice ? 2 : 1;
      continue;
    }
    const int y = display_line - from;
    LineText line_text;
    line_text.ink = text.ink;
    line_text.past_caches = shared;
    line_text.out_dots = text.lines_with_dots >> y & 1 ? text.dots[y] : nullptr;
    line_text.again_dots = twice && (text.lines_with_dots >> (y + 1) & 1) ? text.dots[y + 1]
                                                                          : nullptr;
    uint32_t* line = pixels + display_line * MONITOR_WIDTH;
    convert_line(planes, lit ? *colours : black(), line, twice ? line + MONITOR_WIDTH : nullptr,
                 line_text, stretches);
    display_line += twice ? 2 : 1;
  }
}

}  // namespace

struct Monitor::TextRows {
  struct Row {
    bool valid = false;
    uint16_t cells[TEXT_COLUMNS];
    uint16_t attributes[TEXT_COLUMNS];
    RowText text;
  };
  uint8_t glyphs[256][32];
  uint32_t rom_loads = ~0u;
  Row rows[TEXT_ROWS];

  // The row's text as it is now: the kept one while its cells, attributes and patterns are
  // the same, gathered again once any of them changed.
  const RowText& row(int row, SinglePatterns& singles) {
    const TextState& text = pc98().text;
    const uint16_t* cells = text.cells + row * TEXT_COLUMNS;
    const uint16_t* attributes = text.attributes + row * TEXT_COLUMNS;
    Row& kept = rows[row];
    if (!kept.valid || std::memcmp(kept.cells, cells, sizeof kept.cells) != 0 ||
        std::memcmp(kept.attributes, attributes, sizeof kept.attributes) != 0) {
      take_text_row(kept.text, row, singles);
      std::memcpy(kept.cells, cells, sizeof kept.cells);
      std::memcpy(kept.attributes, attributes, sizeof kept.attributes);
      kept.valid = true;
    }
    return kept.text;
  }

  // Forgets every row once the glyph RAM or the ROM is not what they were gathered from.
  void check_patterns() {
    const auto& patterns = pc98().glyphs.patterns;
    if (rom_loads == char_rom_loads() && std::memcmp(glyphs, patterns, sizeof glyphs) == 0) return;
    std::memcpy(glyphs, patterns, sizeof glyphs);
    rom_loads = char_rom_loads();
    for (Row& kept : rows) kept.valid = false;
  }
};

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

// Text row by text row: the row's dots gathered, then its 16 display lines converted with
// them.
void Monitor::draw(uint32_t* pixels) { draw_marked(pixels, nullptr, false); }

void Monitor::draw_lines(uint32_t* pixels, const MonitorLines& lines) {
  MonitorStretches stretches;
  for (int y = 0; y < MONITOR_HEIGHT; ++y) stretches[y] = lines[y] ? MONITOR_WHOLE_LINE : 0;
  draw_marked(pixels, stretches.data(), false);
}

void Monitor::draw_lines(uint32_t* pixels, const MonitorStretches& stretches, bool shared) {
  draw_marked(pixels, stretches.data(), shared);
}

void Monitor::draw_marked(uint32_t* pixels, const uint64_t* marks, bool shared) {
  const bool shown = pc98().graphics.shown;
  if (shown) update_palette();
  const LineColours colours(colours_);
  SinglePatterns singles;
  if (!text_rows_) text_rows_ = std::make_shared<TextRows>();
  TextRows& text_rows = *text_rows_;
  text_rows.check_patterns();
  for (int row = 0; row < TEXT_ROWS; ++row) {
    if (marks != nullptr) {
      const uint64_t* first = marks + row * CELL_LINES;
      if (std::all_of(first, first + CELL_LINES, [](uint64_t m) { return m == 0; })) continue;
    }
    draw_row(pixels, shown ? &colours : nullptr, row, text_rows.row(row, singles), marks, shared);
  }
}
