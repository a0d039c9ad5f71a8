// GRCG fills: spans, bands and convex polygons in one colour and pattern, and the pixel test.
#pragma once

#include <cstdint>

#include "text/screen_spaces.h"

// The pattern byte of a solid colour: every dot of the span takes it.
constexpr uint8_t SOLID = 0xFF;

struct Point {
  int16_t x, y;
};

extern const uint16_t LeftMask[16];
extern const uint16_t RightMask[16];
extern const uint8_t PixelBit[8];

void fill_span(PixelX left, Line line, PixelX right, int16_t colour, uint8_t pattern);
void fill_band(Line first, int16_t count, int16_t colour, uint8_t pattern);
void fill_polygon(int16_t n, const Point* vertices, int16_t colour, uint8_t pattern);
uint8_t pixel_is(PixelX pixel, Line line, int16_t colour);
