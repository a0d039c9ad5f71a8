// The spaces a place on the screen is counted in, each a type of its own, so that the text
// screen's and the graphics' calls take their places in the space they mean and a value
// crosses from one to another only through the conversions below. The text screen: columns
// 0..79 and rows 0..24, each cell 8 x 8 dots over the graphics (a double-width character
// covers two columns). The graphics: byte columns 0..79 of 8 pixels each, lines 0..199,
// pixels 0..639. Text column c lies over byte column c, text row r over lines 8r..8r + 7.
#pragma once

#include <cstdint>

#include "platform/face/pc98.h"

struct TextColumn {
  int16_t value;
};
struct TextRow {
  int16_t value;
};
struct ByteColumn {
  int16_t value;
};
struct Line {
  int16_t value;
};
struct PixelX {
  int16_t value;
};

constexpr int16_t PIXELS_PER_BYTE = DOTS_PER_BYTE;
// A text row's 16 display lines show 8 graphics lines of the 200-line mode.
constexpr int16_t LINES_PER_TEXT_ROW = CELL_LINES * VISIBLE_LINES / DISPLAY_LINES;

constexpr ByteColumn byte_column_under(TextColumn column) { return {column.value}; }
constexpr Line line_under(TextRow row) {
  return {static_cast<int16_t>(LINES_PER_TEXT_ROW * row.value)};
}
constexpr PixelX first_pixel(ByteColumn column) {
  return {static_cast<int16_t>(PIXELS_PER_BYTE * column.value)};
}
// The last pixel of `bytes` byte columns from `column` on.
constexpr PixelX last_pixel(ByteColumn column, int16_t bytes) {
  return {static_cast<int16_t>(PIXELS_PER_BYTE * (column.value + bytes) - 1)};
}
