/*
 * Gathers one dot's colour from four planes, which share its byte offset and mask.
 */
#include "support/graphics_pages.h"

#include <cstdint>

#include "platform/machine.h"

int page_colour(int page, int x, int y) {
  const GraphicsState& graphics = pc98().graphics;
  // Dot (10, 2): byte 161, mask 20h.
  const int offset = y * 80 + x / 8;  // 80 bytes a line, the leftmost dot in bit 7
  const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
  int colour = 0;
  for (int plane = 0; plane < 4; ++plane) {
    if ((graphics.planes[page][plane][offset] & bit) != 0) colour |= 1 << plane;
  }
  return colour;
}
