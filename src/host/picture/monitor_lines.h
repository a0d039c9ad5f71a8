// The monitor's graphics, one VRAM line at a time: the 80 bytes of each of the four planes
// (B R G I) become 640 pixels, each pixel's colour index (bit 0 from B, 1 from R, 2 from G,
// 3 from I; bit 7 of a byte the leftmost pixel) looked up in the 16 colours of the palette.
// Most of the picture's time goes here, so it has a wide form for processors with 256-bit
// byte shuffles beside the portable one, and a masked one for those that also have mask
// registers (which blend the text's dots in for half the work); all give the same pixels.
#pragma once

#include <cstdint>

#include "platform/face/pc98.h"

constexpr int LINE_BYTES = BYTES_PER_LINE;
constexpr int LINE_PIXELS = BYTES_PER_LINE * DOTS_PER_BYTE;
// A conversion may take a line's stretches of 64 pixels (8 bytes of each plane) alone: bit s
// of `stretches` converts bytes 8s..8s + 7, and the pixels of the others are not written.
constexpr int STRETCH_BYTES = 8;
constexpr uint16_t ALL_STRETCHES = (1u << (LINE_BYTES / STRETCH_BYTES)) - 1;
static_assert(LINE_BYTES % STRETCH_BYTES == 0);

// The palette in the forms the conversions look it up in, made once a picture from the
// 16 colours as pixels (0xFFRRGGBB).
struct LineColours {
  explicit LineColours(const uint32_t (&colours)[16]);
  uint64_t pairs[256];                   // pixels left | right << 4, the left one first
  alignas(16) uint8_t channels[4][16];   // byte c of each colour as it lies in memory
  alignas(64) uint32_t colours[16];      // the colours themselves
};

// The text screen's dots over the lines that a conversion writes, blended in before the pixels
// are stored, so that each pixel of the picture is written once: pixel 8c + i of a line takes
// ink[c] where bit i of its dots[c * stride] is set (the leftmost dot in bit 0, the reverse of
// a pattern byte, so that a byte of dots is a mask of pixels as it is). Null dots: no dot on
// that line.
struct LineText {
  const uint32_t* ink = nullptr;        // LINE_BYTES colours, one a cell
  const uint8_t* out_dots = nullptr;    // over `out`
  const uint8_t* again_dots = nullptr;  // over `again`
  int stride = 1;                       // between the dots of two cells
  // The pixels go to memory that another process reads next (a window's image shared with the
  // display server): the forms with 512-bit registers store them past the caches where they
  // are aligned to a cache line, so that each line is neither read in first nor taken back
  // from the server's processor. The caller fences the stores before the server reads them.
  bool past_caches = false;
};

// One line into LINE_PIXELS pixels at `out`, and the same at `again` unless it is null, each
// with its own text dots over it.
void convert_line(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                  uint32_t* again, const LineText& text, uint16_t stretches = ALL_STRETCHES);

// The forms that convert_line chooses between; the wide one only where wide_lines_available,
// the masked one only where masked_lines_available.
void convert_line_portable(const uint8_t* const planes[4], const LineColours& colours,
                           uint32_t* out, uint32_t* again, const LineText& text,
                           uint16_t stretches = ALL_STRETCHES);
void convert_line_wide(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                       uint32_t* again, const LineText& text, uint16_t stretches = ALL_STRETCHES);
bool wide_lines_available();
void convert_line_masked(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                         uint32_t* again, const LineText& text, uint16_t stretches = ALL_STRETCHES);
bool masked_lines_available();
// The masked form's processors, with the colours permuted 16 pixels at a time.
void convert_line_permuted(const uint8_t* const planes[4], const LineColours& colours,
                           uint32_t* out, uint32_t* again, const LineText& text,
                           uint16_t stretches = ALL_STRETCHES);
