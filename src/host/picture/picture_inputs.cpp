// The copy of what the monitor's picture is made of, taken and compared in one pass.
#include "host/picture/picture_inputs.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/machine.h"

namespace {

// Copies `from` over `to` and tells whether they differed.
bool take(void* to, const void* from, size_t bytes) {
  if (std::memcmp(to, from, bytes) == 0) return false;
  std::memcpy(to, from, bytes);
  return true;
}

// The same for one VRAM line of a plane, in one pass and without a call: a race changes most
// lines of most planes, and the calls of a comparison and a copy for each of its 80 bytes
// cost more than the bytes. Returns the line's stretches that differed, bit s for bytes 2s and
// 2s + 1.
uint64_t take_line(uint8_t* to, const uint8_t* from) {
  static_assert(BYTES_PER_LINE == MONITOR_STRETCHES * 2);
  uint64_t stretches = 0;
#ifdef __SSE2__
  static_assert(BYTES_PER_LINE % 16 == 0);
  for (int i = 0; i < BYTES_PER_LINE; i += 16) {
    const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    auto* kept = reinterpret_cast<__m128i*>(to + i);
    const auto same =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(now, _mm_loadu_si128(kept))));
    // A bit a byte, then a bit a pair of bytes: the pairs' bits gathered from the even places.
    uint32_t pairs = (~same | ~same >> 1) & 0x5555;
    pairs = (pairs | pairs >> 1) & 0x3333;
    pairs = (pairs | pairs >> 2) & 0x0F0F;
    pairs = (pairs | pairs >> 4) & 0x00FF;
    stretches |= static_cast<uint64_t>(pairs) << (i / 2);
    _mm_storeu_si128(kept, now);
  }
#else
  for (int s = 0; s < MONITOR_STRETCHES; ++s) {
    const int at = 2 * s;
    stretches |= static_cast<uint64_t>(to[at] != from[at] || to[at + 1] != from[at + 1]) << s;
  }
  std::memcpy(to, from, BYTES_PER_LINE);
#endif
  return stretches;
}

}  // namespace

bool PictureInputs::changed() {
  MonitorStretches stretches{};
  return changed(stretches);
}

bool PictureInputs::changed(MonitorLines& lines) {
  MonitorStretches stretches{};
  const bool differs = changed(stretches);
  for (int y = 0; y < MONITOR_HEIGHT; ++y) lines[y] = lines[y] || stretches[y] != 0;
  return differs;
}

// Plane by plane, a whole plane compared first: a race changes most of the picture, a waiting
// screen almost none, and either way most planes are found the same at once.
bool PictureInputs::changed(MonitorStretches& stretches) {
  const Pc98State& machine = pc98();
  const GraphicsState& graphics = machine.graphics;
  Settings now{graphics.shown, static_cast<uint8_t>(graphics.display_page & 1),
               graphics.lines_per_row, machine.palette.generation, machine.glyphs.generation};
  Whole whole{now.shown, now.lines_per_row, {}, now.glyph_generation};
  std::memcpy(whole.colours[0], machine.palette.green, 16);
  std::memcpy(whole.colours[1], machine.palette.red, 16);
  std::memcpy(whole.colours[2], machine.palette.blue, 16);
  bool differs = !taken_ || !(now == settings_);
  if (!taken_ || !(whole == whole_)) stretches.fill(MONITOR_WHOLE_LINE);
  settings_ = now;
  whole_ = whole;
  taken_ = true;
  // Every part is taken even once a difference is found, so that the copy is whole. Of the
  // planes, only the VRAM lines the display shows: two display lines a VRAM line show 200 of
  // a plane's 409, and what lies below them is in no picture. Once more lines are shown,
  // every line is marked anyway, and that take copies the lines it now shows.
  const int repeat = now.lines_per_row == 0 ? 1 : now.lines_per_row;
  const int shown_lines = std::min(PAGE_LINES, (MONITOR_HEIGHT + repeat - 1) / repeat);
  const size_t shown_bytes = static_cast<size_t>(shown_lines) * BYTES_PER_LINE;
  static_assert(PAGE_LINES * BYTES_PER_LINE <= PLANE_BYTES);
  for (int plane = 0; plane < 4; ++plane) {
    const uint8_t* from = graphics.planes[now.page][plane];
    uint8_t* to = planes_[plane];
    if (std::memcmp(to, from, shown_bytes) == 0) continue;
    differs = true;
    for (int line = 0; line < shown_lines; ++line) {
      const int at = line * BYTES_PER_LINE;
      const uint64_t changed = take_line(to + at, from + at);
      if (changed == 0) continue;
      for (int y = line * repeat; y < (line + 1) * repeat && y < MONITOR_HEIGHT; ++y) {
        stretches[static_cast<size_t>(y)] |= changed;
      }
    }
  }
  for (int row = 0; row < TEXT_ROWS; ++row) {
    const int at = row * TEXT_COLUMNS;
    bool row_differs = take(cells_ + at, machine.text.cells + at, TEXT_COLUMNS * sizeof cells_[0]);
    row_differs |= take(attributes_ + at, machine.text.attributes + at,
                        TEXT_COLUMNS * sizeof attributes_[0]);
    if (!row_differs) continue;
    differs = true;
    std::fill_n(stretches.begin() + row * CELL_LINES, CELL_LINES, MONITOR_WHOLE_LINE);
  }
  return differs;
}
