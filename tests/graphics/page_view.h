// Reading the graphics planes of the machine as pixels, for the graphics tests.
#pragma once

#include <cstdint>

#include "platform/machine.h"

// The colour index of pixel (x, y) of a page, from its four planes.
inline int page_colour(int page, int x, int y) {
  const auto& planes = pc98().graphics.planes[page];
  const int offset = y * 80 + x / 8;
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
  int colour = 0;
  for (int plane = 0; plane < 4; ++plane) {
    if (planes[plane][offset] & bit) colour |= 1 << plane;
  }
  return colour;
}

// Fills every plane byte of a page from a formula, so that a test can see what was touched.
template <typename Byte>
void paint_page(int page, Byte byte) {
  for (int plane = 0; plane < 4; ++plane) {
    for (int offset = 0; offset < 32000; ++offset) {
      pc98().graphics.planes[page][plane][offset] = static_cast<uint8_t>(byte(plane, offset));
    }
  }
}

// A varied byte for plane p at offset o: no two neighbours alike, planes different.
inline uint8_t busy_byte(int plane, int offset) {
  return static_cast<uint8_t>(offset * 7 + plane * 61 + (offset >> 8) * 13 + 5);
}
