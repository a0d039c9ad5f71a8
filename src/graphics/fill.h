// GRCG fills: spans, bands and convex polygons in one colour and pattern, and the pixel test.
#pragma once

#include <cstdint>

// The pattern byte of a solid colour: every dot of the span takes it.
constexpr uint8_t SOLID = 0xFF;

struct Point {
  int16_t x, y;
};

extern const uint16_t LeftMask[16];
extern const uint16_t RightMask[16];
extern const uint8_t PixelBit[8];

void fill_span(int16_t x0, int16_t y, int16_t x1, int16_t colour, uint8_t pattern);
void fill_band(int16_t y, int16_t count, int16_t colour, uint8_t pattern);
void fill_polygon(int16_t n, const Point* vertices, int16_t colour, uint8_t pattern);
uint8_t pixel_is(int16_t x, int16_t y, int16_t colour);
