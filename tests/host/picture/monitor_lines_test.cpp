// Both forms of the line conversion against the rule itself, pixel by pixel: the index takes
// bit 0 from plane B, 1 from R, 2 from G, 3 from I, bit 7 of each byte the leftmost pixel; a
// text dot over a pixel (bit i of its cell's dots for pixel i) gives it its cell's ink instead,
// on each of the two lines its own. A conversion of some stretches of the line writes those
// and leaves every other pixel as it was; stored past the caches, the pixels are the same.
#include "host/picture/monitor_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "host/picture/monitor.h"

namespace {

using Conversion = void (*)(const uint8_t* const[4], const LineColours&, uint32_t*, uint32_t*,
                            const LineText&, uint16_t);

struct Form {
  const char* name;
  Conversion convert;
  bool (*available)();
};

bool always() { return true; }

const Form Forms[] = {
    {"portable", convert_line_portable, always},
    {"wide", convert_line_wide, wide_lines_available},
    {"masked", convert_line_masked, masked_lines_available},
    {"permuted", convert_line_permuted, masked_lines_available},
    {"chosen", convert_line, always},
};

class LineConversion : public ::testing::TestWithParam<Form> {};

uint32_t next_random(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

TEST_P(LineConversion, EveryPixelTakesTheColourOfItsIndex) {
  const Form& form = GetParam();
  if (!form.available()) GTEST_SKIP() << "this processor has no wide form";
  uint32_t seed = 7;
  for (int round = 0; round < 20; ++round) {
    uint32_t colours[16];
    for (auto& colour : colours) {
      colour = monitor_rgb(uint8_t(next_random(seed)), uint8_t(next_random(seed)),
                           uint8_t(next_random(seed)));
    }
    uint8_t bytes[4][LINE_BYTES];
    for (auto& plane : bytes) {
      for (auto& byte : plane) byte = uint8_t(next_random(seed));
    }
    // The first rounds also hold the all-clear and all-set bytes at both ends.
    if (round < 2) {
      for (auto& plane : bytes) plane[0] = plane[LINE_BYTES - 1] = round == 0 ? 0x00 : 0xFF;
    }
    const uint8_t* const planes[4] = {bytes[0], bytes[1], bytes[2], bytes[3]};
    // Text from the third round on: random dots (each line its own, most bytes clear as
    // spaces are) in random inks; the two first rounds have none.
    uint8_t dots[2][LINE_BYTES] = {};
    uint32_t ink[LINE_BYTES];
    for (int c = 0; c < LINE_BYTES; ++c) {
      ink[c] = monitor_rgb(static_cast<uint8_t>(next_random(seed)),
                           static_cast<uint8_t>(next_random(seed)), 0x5A);
      for (auto& line : dots) {
        if (round >= 2 && next_random(seed) % 3 == 0)
          line[c] = static_cast<uint8_t>(next_random(seed));
      }
    }
    LineText text;
    if (round >= 2) text = {ink, round % 4 == 3 ? nullptr : dots[0], dots[1]};
    // Every stretch in the first rounds; from the fifth on a random choice of them, the ends
    // and none among them.
    uint16_t stretches = ALL_STRETCHES;
    if (round >= 4) stretches = static_cast<uint16_t>(next_random(seed) & ALL_STRETCHES);
    if (round == 4) stretches = 1u | 1u << (LINE_BYTES / STRETCH_BYTES - 1);
    if (round == 5) stretches = 0;
    // Every third round stores past the caches, into lines aligned to a cache line and not.
    text.past_caches = round % 3 == 0;
    const size_t shift = round % 6 == 3 ? 4 : 0;
    alignas(64) uint32_t out_lines[LINE_PIXELS + 16], again_lines[LINE_PIXELS + 16];
    uint32_t* const out = out_lines + shift;
    uint32_t* const again = again_lines + shift;
    std::fill_n(out, LINE_PIXELS, 1u);
    std::fill_n(again, LINE_PIXELS, 2u);
    form.convert(planes, LineColours(colours), out, round % 2 ? again : nullptr, text, stretches);
#ifdef __SSE2__
    _mm_sfence();
#endif
    for (int x = 0; x < LINE_PIXELS; ++x) {
      if ((stretches >> (x / (8 * STRETCH_BYTES)) & 1) == 0) {
        ASSERT_EQ(out[size_t(x)], 1u) << "round " << round << " pixel " << x;
        ASSERT_EQ(again[size_t(x)], 2u) << "round " << round << " pixel " << x;
        continue;
      }
      int index = 0;
      for (int p = 0; p < 4; ++p) index |= ((bytes[p][x / 8] >> (7 - x % 8)) & 1) << p;
      auto expected = [&](const uint8_t* line_dots) {
        const bool dot = line_dots != nullptr && (line_dots[x / 8] >> (x % 8)) & 1;
        return dot ? ink[x / 8] : colours[index];
      };
      ASSERT_EQ(out[size_t(x)], expected(text.out_dots)) << "round " << round << " pixel " << x;
      ASSERT_EQ(again[size_t(x)], round % 2 ? expected(text.again_dots) : 2u)
          << "round " << round << " pixel " << x;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, LineConversion, ::testing::ValuesIn(Forms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
