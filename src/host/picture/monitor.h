// The monitor: the 640 x 400 picture that the PC-9801's display makes of the machine's state
// at this moment, the graphics screen with the text screen over it.
//
// Graphics: the CRT shows each VRAM line of the shown page on `lines_per_row` display lines
// (two in the game's 640 x 200 mode, so line y lands on display lines 2y and 2y + 1); a
// pixel's colour index takes bit 0 from plane B, 1 from R, 2 from G, 3 from I and goes
// through the analog palette, whose intensities 0..15 drive the guns at 17 x i. With the
// graphics display off the screen behind the text is black.
//
// Text: row t on display lines 16t..16t + 15, 80 cells of 8 dots. A cell word with a high
// byte of 0 is a single-width code of the character ROM; any other is half of a JIS
// character, (second byte << 8) | (first byte - 20h), with bit 7 of the low byte set in the
// right half. The left half covers its own cell and the next; the user-defined codes
// 76xxh and 77xxh come from the glyph RAM, the rest from the ROM. The dots take the
// attribute's colour (bit 5 blue, bit 6 red, bit 7 green), the holes let the graphics
// through; reverse (bit 2) swaps them, and a cell without bit 0 (secret) shows nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/face/pc98.h"

constexpr int MONITOR_WIDTH = DISPLAY_WIDTH;
constexpr int MONITOR_HEIGHT = DISPLAY_LINES;
constexpr int MONITOR_PIXELS = MONITOR_WIDTH * MONITOR_HEIGHT;

// A mark for each display line of the picture.
using MonitorLines = std::array<bool, MONITOR_HEIGHT>;

// The stretches of each display line that can differ: bit s stands for dots
// MONITOR_STRETCH_DOTS s .. MONITOR_STRETCH_DOTS (s + 1) - 1, 0 for a line that cannot. A race
// moves its figures by a few dots a picture; the snow and the sky around them stay as they were.
// Two bytes of a VRAM line make a stretch.
constexpr int MONITOR_STRETCH_DOTS = 16;
constexpr int MONITOR_STRETCHES = MONITOR_WIDTH / MONITOR_STRETCH_DOTS;
constexpr uint64_t MONITOR_WHOLE_LINE = (uint64_t{1} << MONITOR_STRETCHES) - 1;
static_assert(MONITOR_WIDTH % MONITOR_STRETCH_DOTS == 0 && MONITOR_STRETCHES <= 64);
using MonitorStretches = std::array<uint64_t, MONITOR_HEIGHT>;

// A pixel as 0xFFRRGGBB (SDL's ARGB8888 on any byte order).
constexpr uint32_t monitor_rgb(uint8_t red, uint8_t green, uint8_t blue) {
  return 0xFF000000u | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue;
}

class Monitor {
 public:
  // Draws the picture of pc98() as it is now into MONITOR_PIXELS pixels, row by row.
  void draw(uint32_t* pixels);
  // The same, but only the display lines marked in `lines`: the others are left as they are.
  // A host that knows which lines can have changed since it last drew (PictureInputs) keeps
  // one picture and pays for those lines alone.
  void draw_lines(uint32_t* pixels, const MonitorLines& lines);
  // The same, and of those lines only the stretches marked, with the rest of the 64 dots a
  // line's conversion takes at a time around them: what lies outside those is left as it is.
  // `shared`: the pixels are a display server's to read next, and are stored past the caches
  // where the processor can (the caller fences them before the server is told).
  void draw_lines(uint32_t* pixels, const MonitorStretches& stretches, bool shared = false);

 private:
  void update_palette();
  void draw_marked(uint32_t* pixels, const uint64_t* marks, bool shared);

  bool palette_valid_ = false;
  uint32_t palette_generation_ = 0;
  uint32_t colours_[16] = {};
  // The text rows as last gathered, each kept under the cells and attributes it was gathered
  // from, with the glyph RAM and the ROM it read: a screen changes few of its rows between
  // pictures.
  struct TextRows;
  std::shared_ptr<TextRows> text_rows_;  // made at the first picture
};
