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
  for (int i = 0; i < 8; ++i) inked[i] = these & (0x80 >> i) ? ink[column] : eight[i];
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

// DotMask.of[b][i] is all ones where dot i of the pattern byte b is set: a column's mask is one
// load from a table that stays in the processor's nearest cache.
struct DotMaskTable {
  alignas(32) uint32_t of[256][8] = {};
  constexpr DotMaskTable() {
    for (int b = 0; b < 256; ++b) {
      for (int i = 0; i < 8; ++i) of[b][i] = (b & (0x80 >> i)) ? 0xFFFFFFFFu : 0u;
    }
  }
};
constexpr DotMaskTable DotMask;

// Eight pixels of a column with the text's dots over them.
__attribute__((target("avx2"))) inline __m256i inked(__m256i pixels, uint8_t dots,
                                                     const uint32_t* ink) {
  const __m256i set = _mm256_load_si256(reinterpret_cast<const __m256i*>(DotMask.of[dots]));
  return _mm256_blendv_epi8(pixels, _mm256_set1_epi32(static_cast<int>(*ink)), set);
}

template <bool OutText, bool AgainText>
__attribute__((target("avx2"))) void convert_wide(const uint8_t* const planes[4],
                                                  const LineColours& colours, uint32_t* out,
                                                  uint32_t* again, const LineText& text) {
  // The shuffle reaches only its own 128-bit lane: the low lane takes columns 0 and 1 of the
  // four, the high lane columns 2 and 3.
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,  //
                                          2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
  const __m256i dot = _mm256_set1_epi64x(0x0102040810204080);  // byte i: bit 7 - i
  // Held apart from `text`, which the stores below could otherwise be changing.
  const uint32_t* const ink = text.ink;
  const uint8_t* const out_dots = text.out_dots;
  const uint8_t* const again_dots = text.again_dots;
  const int stride = text.stride;
  __m256i channel[4];
  for (int c = 0; c < 4; ++c) {
    channel[c] = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(colours.channels[c])));
  }
  for (int column = 0; column < LINE_BYTES; column += 4) {
    __m256i index = _mm256_setzero_si256();
    for (int p = 0; p < 4; ++p) {
      uint32_t four;
      std::memcpy(&four, planes[p] + column, sizeof four);
      const __m256i bytes = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(four)), spread);
      const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(bytes, dot), dot);
      const __m256i bit = _mm256_set1_epi8(static_cast<char>(1 << p));
      index = _mm256_or_si256(index, _mm256_and_si256(set, bit));
    }
    const __m256i c0 = _mm256_shuffle_epi8(channel[0], index);
    const __m256i c1 = _mm256_shuffle_epi8(channel[1], index);
    const __m256i c2 = _mm256_shuffle_epi8(channel[2], index);
    const __m256i c3 = _mm256_shuffle_epi8(channel[3], index);
    const __m256i low01 = _mm256_unpacklo_epi8(c0, c1);
    const __m256i high01 = _mm256_unpackhi_epi8(c0, c1);
    const __m256i low23 = _mm256_unpacklo_epi8(c2, c3);
    const __m256i high23 = _mm256_unpackhi_epi8(c2, c3);
    // Pixels 0-3 | 16-19, 4-7 | 20-23, 8-11 | 24-27, 12-15 | 28-31 of the 32.
    const __m256i q0 = _mm256_unpacklo_epi16(low01, low23);
    const __m256i q1 = _mm256_unpackhi_epi16(low01, low23);
    const __m256i q2 = _mm256_unpacklo_epi16(high01, high23);
    const __m256i q3 = _mm256_unpackhi_epi16(high01, high23);
    const __m256i pixels[4] = {
        _mm256_permute2x128_si256(q0, q1, 0x20), _mm256_permute2x128_si256(q2, q3, 0x20),
        _mm256_permute2x128_si256(q0, q1, 0x31), _mm256_permute2x128_si256(q2, q3, 0x31)};
    for (int k = 0; k < 4; ++k) {
      __m256i line = pixels[k];
      if constexpr (OutText) {
        line = inked(line, out_dots[(column + k) * stride], ink + column + k);
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * column + 8 * k), line);
      if (again != nullptr) {
        __m256i next = pixels[k];
        if constexpr (AgainText) {
          next = inked(next, again_dots[(column + k) * stride], ink + column + k);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(again + 8 * column + 8 * k), next);
      }
    }
  }
}

}  // namespace

void convert_line_wide(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                       uint32_t* again, const LineText& text) {
  const bool again_text = again != nullptr && text.again_dots != nullptr;
  if (text.out_dots != nullptr) {
    if (again_text) {
      convert_wide<true, true>(planes, colours, out, again, text);
    } else {
      convert_wide<true, false>(planes, colours, out, again, text);
    }
  } else if (again_text) {
    convert_wide<false, true>(planes, colours, out, again, text);
  } else {
    convert_wide<false, false>(planes, colours, out, again, text);
  }
}

bool wide_lines_available() { return __builtin_cpu_supports("avx2"); }
#else
void convert_line_wide(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                       uint32_t* again, const LineText& text) {
  convert_line_portable(planes, colours, out, again, text);
}

bool wide_lines_available() { return false; }
#endif

void convert_line(const uint8_t* const planes[4], const LineColours& colours, uint32_t* out,
                  uint32_t* again, const LineText& text) {
  static const bool wide = wide_lines_available();
  if (wide) {
    convert_line_wide(planes, colours, out, again, text);
  } else {
    convert_line_portable(planes, colours, out, again, text);
  }
}
