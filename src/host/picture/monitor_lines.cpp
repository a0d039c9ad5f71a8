// One VRAM line into pixels: the portable conversion and the wide one for processors with
// AVX2.
#include "host/picture/monitor_lines.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#define TALMORIX_WIDE_LINES 1
#include <immintrin.h>
#endif

namespace {

// Nibble i of Spread.bits[b] is bit 7 - i of b: eight pixels' worth of one plane at once, so
// that four lookups give the colour indexes of eight pixels, pixel i in bits 4i..4i + 3.
struct SpreadTable {
  uint32_t bits[256];
  constexpr SpreadTable() : bits() {
    for (int b = 0; b < 256; ++b) {
      uint32_t v = 0;
      for (int i = 0; i < 8; ++i) v |= static_cast<uint32_t>((b >> (7 - i)) & 1) << (4 * i);
      bits[b] = v;
    }
  }
};
constexpr SpreadTable Spread;

}  // namespace

LineColours::LineColours(const uint32_t (&colours)[16]) {
  for (int pair = 0; pair < 256; ++pair) {
    const uint32_t two[2] = {colours[pair & 0x0F], colours[pair >> 4]};
    std::memcpy(&pairs[pair], two, sizeof two);
  }
  for (int i = 0; i < 16; ++i) {
    uint8_t bytes[4];
    std::memcpy(bytes, &colours[i], sizeof bytes);
    for (int c = 0; c < 4; ++c) channels[c][i] = bytes[c];
  }
}

namespace {

// Eight pixels of a column with the text's dots over them.
void put_column(const uint32_t (&eight)[8], const uint8_t* dots, int stride, const uint32_t* ink,
                int column, uint32_t* target) {
  const uint8_t these = dots == nullptr ? 0 : dots[column * stride];
  if (these == 0) {
    std::memcpy(target, eight, sizeof eight);
    return;
  }
  uint32_t inked[8];
  for (int i = 0; i < 8; ++i) inked[i] = these & (1 << i) ? ink[column] : eight[i];
  std::memcpy(target, inked, sizeof inked);
}

}  // namespace

void convert_line_portable(const uint8_t* const planes[4], const LineColours& colours,
                           uint32_t* out, uint32_t* again, const LineText& text) {
  for (int column = 0; column < LINE_BYTES; ++column) {
    const uint32_t indexes = Spread.bits[planes[0][column]] | Spread.bits[planes[1][column]] << 1 |
                             Spread.bits[planes[2][column]] << 2 |
                             Spread.bits[planes[3][column]] << 3;
    uint32_t eight[8];
    for (int k = 0; k < 4; ++k) {
      const uint64_t two = colours.pairs[(indexes >> (8 * k)) & 0xFF];
      std::memcpy(eight + 2 * k, &two, 8);
    }
    put_column(eight, text.out_dots, text.stride, text.ink, column, out + 8 * column);
    if (again != nullptr) {
      put_column(eight, text.again_dots, text.stride, text.ink, column, again + 8 * column);
    }
  }
}

#ifdef TALMORIX_WIDE_LINES
// 32 pixels at a time: four byte columns of each plane are spread to a byte per pixel and
// each byte's own bit tested, which gives the 32 indexes; each byte of the colour is then
// looked up in a 16-byte table by the index, and the four channels interleaved into pixels.
// The text's dots go in the same way, a dot's own bit picking its cell's ink, without a
// branch: the lines with text carry a glyph in most cells.
namespace {

// DotMask.of[b][i] is all ones where bit i of the dots b is set: a column's mask is one
// load from a table that stays in the processor's nearest cache.
struct DotMaskTable {
  alignas(32) uint32_t of[256][8] = {};
  constexpr DotMaskTable() {
    for (int b = 0; b < 256; ++b) {
      for (int i = 0; i < 8; ++i) of[b][i] = (b & (1 << i)) ? 0xFFFFFFFFu : 0u;
    }
  }
};
constexpr DotMaskTable DotMask;

// Eight pixels of a column with the text's dots over them: one mask from the table, one blend.
struct TableInk {
  __attribute__((target("avx2"))) static __m256i inked(__m256i pixels, const uint8_t* dots,
                                                       const uint32_t* ink) {
    const __m256i set = _mm256_load_si256(reinterpret_cast<const __m256i*>(DotMask.of[*dots]));
    return _mm256_blendv_epi8(pixels, _mm256_set1_epi32(static_cast<int>(*ink)), set);
  }
};

// The same with the processor's mask registers: the dots are a mask of the eight pixels as
// they are, loaded straight into a mask register, and the ink broadcast into the masked pixels.
#define TALMORIX_MASKED_INK_TARGET "avx2,avx512f,avx512vl,avx512bw,avx512dq"
struct MaskedInk {
  __attribute__((target(TALMORIX_MASKED_INK_TARGET))) static __m256i inked(__m256i pixels,
                                                                           const uint8_t* dots,
                                                                           const uint32_t* ink) {
    const __mmask8 set = _load_mask8(const_cast<__mmask8*>(dots));
    return _mm256_mask_blend_epi32(set, pixels, _mm256_set1_epi32(static_cast<int>(*ink)));
  }
};

// The body of the two wide forms, each compiled for its own processor.
#define WIDE_LINE_FORM convert_wide
#define WIDE_LINE_TARGET "avx2"
#define WIDE_LINE_INK TableInk
#include "host/picture/wide_line_body.inc"
#undef WIDE_LINE_FORM
#undef WIDE_LINE_TARGET
#undef WIDE_LINE_INK

#define WIDE_LINE_FORM convert_masked
#define WIDE_LINE_TARGET TALMORIX_MASKED_INK_TARGET
#define WIDE_LINE_INK MaskedInk
#include "host/picture/wide_line_body.inc"
#undef WIDE_LINE_FORM
#undef WIDE_LINE_TARGET
#undef WIDE_LINE_INK

}  // namespace

namespace {

// The form of the four with text or not on each line.
template <template <bool, bool> class Form>
void convert_chosen(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                    uint32_t* again, const LineText& text) {
  const bool again_text = again != nullptr && text.again_dots != nullptr;
  if (text.out_dots != nullptr) {
    if (again_text) {
      Form<true, true>::convert(planes, colours, out, again, text);
    } else {
      Form<true, false>::convert(planes, colours, out, again, text);
    }
  } else if (again_text) {
    Form<false, true>::convert(planes, colours, out, again, text);
  } else {
    Form<false, false>::convert(planes, colours, out, again, text);
  }
}

template <bool OutText, bool AgainText>
struct Wide {
  static void convert(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                      uint32_t* again, const LineText& text) {
    convert_wide<OutText, AgainText>(planes, colours, out, again, text);
  }
};

template <bool OutText, bool AgainText>
struct Masked {
  static void convert(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                      uint32_t* again, const LineText& text) {
    convert_masked<OutText, AgainText>(planes, colours, out, again, text);
  }
};

}  // namespace

void convert_line_wide(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                       uint32_t* again, const LineText& text) {
  convert_chosen<Wide>(planes, colours, out, again, text);
}

void convert_line_masked(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                         uint32_t* again, const LineText& text) {
  convert_chosen<Masked>(planes, colours, out, again, text);
}

bool masked_lines_available() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512dq");
}

bool wide_lines_available() { return __builtin_cpu_supports("avx2"); }
#else
void convert_line_wide(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                       uint32_t* again, const LineText& text) {
  convert_line_portable(planes, colours, out, again, text);
}

bool wide_lines_available() { return false; }

void convert_line_masked(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                         uint32_t* again, const LineText& text) {
  convert_line_portable(planes, colours, out, again, text);
}

bool masked_lines_available() { return false; }
#endif

void convert_line(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                  uint32_t* again, const LineText& text) {
  static const bool masked = masked_lines_available();
  static const bool wide = wide_lines_available();
  if (masked) {
    convert_line_masked(planes, colours, out, again, text);
  } else if (wide) {
    convert_line_wide(planes, colours, out, again, text);
  } else {
    convert_line_portable(planes, colours, out, again, text);
  }
}
