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
  std::memcpy(this->colours, colours, sizeof this->colours);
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
                           uint32_t* out, uint32_t* again, const LineText& text,
                           uint16_t stretches) {
  for (int column = 0; column < LINE_BYTES; ++column) {
    if ((stretches >> (column / STRETCH_BYTES) & 1) == 0) continue;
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

// 16 pixels at a time with the processor's 512-bit registers: each plane's eight bytes of a
// 64-pixel stretch are spread to a byte per pixel and tested into a mask, the masks give the 64
// colour indexes as bytes, and each 16 of them, widened to 32 bits, pick their pixels from the
// 16 colours in one permute. The dots of two cells are a mask of their 16 pixels as they are.
#define TALMORIX_PERMUTED_TARGET "avx2,avx512f,avx512vl,avx512bw,avx512dq"

// The dots of the eight cells from `column` on as a mask of their 64 pixels.
__attribute__((target(TALMORIX_PERMUTED_TARGET))) inline uint64_t eight_cells(const uint8_t* dots,
                                                                              int stride,
                                                                              int column) {
  uint64_t bits = 0;
  if (stride == 1) {
    std::memcpy(&bits, dots + column, sizeof bits);
    return bits;
  }
  for (int c = 0; c < 8; ++c) bits |= static_cast<uint64_t>(dots[(column + c) * stride]) << (8 * c);
  return bits;
}

// Sixteen pixels stored, past the caches where asked and the pixels fill a cache line.
__attribute__((target(TALMORIX_PERMUTED_TARGET))) inline void store_sixteen(uint32_t* at,
                                                                            __m512i pixels,
                                                                            bool past_caches) {
  if (past_caches && (reinterpret_cast<uintptr_t>(at) & 63) == 0) {
    _mm512_stream_si512(reinterpret_cast<__m512i*>(at), pixels);
  } else {
    _mm512_storeu_si512(at, pixels);
  }
}

template <bool OutText, bool AgainText>
__attribute__((target(TALMORIX_PERMUTED_TARGET))) void convert_permuted(
    const uint8_t* const planes[4], const LineColours& colours, uint32_t* out, uint32_t* again,
    const LineText& text, uint16_t stretches) {
  // Byte 8j + i of each 128-bit lane takes plane byte 2 lane + j; byte i of a qword tests the
  // bit of pixel i, bit 7 - i.
  const __m512i spread = _mm512_set_epi64(0x0707070707070707, 0x0606060606060606,
                                          0x0505050505050505, 0x0404040404040404,
                                          0x0303030303030303, 0x0202020202020202,
                                          0x0101010101010101, 0x0000000000000000);
  const __m512i dot = _mm512_set1_epi64(0x0102040810204080);
  const __m512i palette = _mm512_loadu_si512(colours.colours);
  // Ink of cell 2g for pixels 0-7 of 16, of cell 2g + 1 for pixels 8-15.
  const __m512i two_cells = _mm512_set_epi32(1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  const uint32_t* const ink = text.ink;
  const uint8_t* const out_dots = text.out_dots;
  const uint8_t* const again_dots = text.again_dots;
  const int stride = text.stride;
  const bool past_caches = text.past_caches;
  static_assert(STRETCH_BYTES == 8);  // a stretch is one round of the loop
  for (uint32_t left = stretches & ALL_STRETCHES; left != 0; left &= left - 1) {
    const int column = STRETCH_BYTES * __builtin_ctz(left);
    __m512i index = _mm512_setzero_si512();
    for (int p = 0; p < 4; ++p) {
      uint64_t eight;
      std::memcpy(&eight, planes[p] + column, sizeof eight);
      const __m512i bytes = _mm512_shuffle_epi8(_mm512_set1_epi64(static_cast<long long>(eight)),
                                                spread);
      const __mmask64 set = _mm512_test_epi8_mask(bytes, dot);
      index = _mm512_mask_add_epi8(index, set, index, _mm512_set1_epi8(static_cast<char>(1 << p)));
    }
    uint64_t out_bits = 0, again_bits = 0;
    if constexpr (OutText) out_bits = eight_cells(out_dots, stride, column);
    if constexpr (AgainText) again_bits = eight_cells(again_dots, stride, column);
    // The all-ones masks stand for none: the unmasked forms of these leave this compiler
    // warning of the undefined values that they pass.
    const __m128i quarters[4] = {_mm512_maskz_extracti32x4_epi32(0xF, index, 0),
                                 _mm512_maskz_extracti32x4_epi32(0xF, index, 1),
                                 _mm512_maskz_extracti32x4_epi32(0xF, index, 2),
                                 _mm512_maskz_extracti32x4_epi32(0xF, index, 3)};
    for (int g = 0; g < 4; ++g) {
      const __m512i sixteen = _mm512_maskz_cvtepu8_epi32(0xFFFF, quarters[g]);
      const __m512i pixels = _mm512_maskz_permutexvar_epi32(0xFFFF, sixteen, palette);
      __m512i inks = _mm512_setzero_si512();
      if constexpr (OutText || AgainText) {
        uint64_t pair;
        std::memcpy(&pair, ink + column + 2 * g, sizeof pair);
        inks = _mm512_maskz_permutexvar_epi32(
            0xFFFF, two_cells,
            _mm512_zextsi128_si512(_mm_cvtsi64_si128(static_cast<long long>(pair))));
      }
      __m512i line = pixels;
      if constexpr (OutText) {
        line = _mm512_mask_mov_epi32(line, static_cast<__mmask16>(out_bits >> (16 * g)), inks);
      }
      store_sixteen(out + 8 * column + 16 * g, line, past_caches);
      if (again != nullptr) {
        __m512i next = pixels;
        if constexpr (AgainText) {
          next = _mm512_mask_mov_epi32(next, static_cast<__mmask16>(again_bits >> (16 * g)), inks);
        }
        store_sixteen(again + 8 * column + 16 * g, next, past_caches);
      }
    }
  }
}

}  // namespace

namespace {

// The form of the four with text or not on each line.
template <template <bool, bool> class Form>
void convert_chosen(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                    uint32_t* again, const LineText& text, uint16_t stretches) {
  const bool again_text = again != nullptr && text.again_dots != nullptr;
  if (text.out_dots != nullptr) {
    if (again_text) {
      Form<true, true>::convert(planes, colours, out, again, text, stretches);
    } else {
      Form<true, false>::convert(planes, colours, out, again, text, stretches);
    }
  } else if (again_text) {
    Form<false, true>::convert(planes, colours, out, again, text, stretches);
  } else {
    Form<false, false>::convert(planes, colours, out, again, text, stretches);
  }
}

template <bool OutText, bool AgainText>
struct Wide {
  static void convert(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                      uint32_t* again, const LineText& text, uint16_t stretches) {
    convert_wide<OutText, AgainText>(planes, colours, out, again, text, stretches);
  }
};

template <bool OutText, bool AgainText>
struct Masked {
  static void convert(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                      uint32_t* again, const LineText& text, uint16_t stretches) {
    convert_masked<OutText, AgainText>(planes, colours, out, again, text, stretches);
  }
};

template <bool OutText, bool AgainText>
struct Permuted {
  static void convert(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                      uint32_t* again, const LineText& text, uint16_t stretches) {
    convert_permuted<OutText, AgainText>(planes, colours, out, again, text, stretches);
  }
};

}  // namespace

void convert_line_permuted(const uint8_t* const planes[4], const LineColours& colours,
                           uint32_t* out, uint32_t* again, const LineText& text,
                           uint16_t stretches) {
  convert_chosen<Permuted>(planes, colours, out, again, text, stretches);
}

void convert_line_wide(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                       uint32_t* again, const LineText& text, uint16_t stretches) {
  convert_chosen<Wide>(planes, colours, out, again, text, stretches);
}

void convert_line_masked(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                         uint32_t* again, const LineText& text, uint16_t stretches) {
  convert_chosen<Masked>(planes, colours, out, again, text, stretches);
}

bool masked_lines_available() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512dq");
}

bool wide_lines_available() { return __builtin_cpu_supports("avx2"); }
#else
void convert_line_wide(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                       uint32_t* again, const LineText& text, uint16_t stretches) {
  convert_line_portable(planes, colours, out, again, text, stretches);
}

bool wide_lines_available() { return false; }

void convert_line_masked(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                         uint32_t* again, const LineText& text, uint16_t stretches) {
  convert_line_portable(planes, colours, out, again, text, stretches);
}

bool masked_lines_available() { return false; }

void convert_line_permuted(const uint8_t* const planes[4], const LineColours& colours,
                           uint32_t* out, uint32_t* again, const LineText& text,
                           uint16_t stretches) {
  convert_line_portable(planes, colours, out, again, text, stretches);
}
#endif

void convert_line(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                  uint32_t* again, const LineText& text, uint16_t stretches) {
  static const bool masked = masked_lines_available();
  static const bool wide = wide_lines_available();
  if (masked) {
    convert_line_permuted(planes, colours, out, again, text, stretches);
  } else if (wide) {
    convert_line_wide(planes, colours, out, again, text, stretches);
  } else {
    convert_line_portable(planes, colours, out, again, text, stretches);
  }
}
