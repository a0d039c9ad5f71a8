// Every primitive of the graphics screen returns with the GRCG off, whatever it drew.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/blocks.h"
#include "graphics/display.h"
#include "graphics/fill.h"
#include "support/game_fixture.h"

namespace {

class GrcgOffTest : public GameTest {};

TEST_F(GrcgOffTest, EveryPrimitiveLeavesModeZero) {
  static uint8_t images[2 * 512];
  static uint8_t block[4 + 4 * 8 * 4];
  for (size_t i = 0; i < sizeof images; ++i) images[i] = static_cast<uint8_t>(i * 5);
  static const Point triangle[] = {{20, 0}, {0, 10}, {40, 10}};
  struct Case {
    const char* name;
    void (*call)();
  };
  const Case cases[] = {
      {"graphics_startup", [] { graphics_startup(); }},
      {"graphics_shutdown", [] { graphics_shutdown(); }},
      {"clear_both_pages", [] { clear_both_pages(); }},
      {"clear_page", [] { clear_page(); }},
      {"clear_visible", [] { clear_visible(); }},
      {"clear_hidden_lines", [] { clear_hidden_lines(); }},
      {"clear_planes", [] { clear_planes(9); }},
      {"fill_span", [] { fill_span(PixelX{3}, Line{4}, PixelX{300}, 6, 0xFF); }},
      {"fill_band", [] { fill_band(Line{10}, 20, 6, 0x55); }},
      {"fill_polygon", [] { fill_polygon(3, triangle, 6, 0xFF); }},
      {"pixel_is", [] { pixel_is(PixelX{20}, Line{5}, 6); }},
      {"stamp_character_mask", [] { stamp_character_mask(ByteColumn{2}, Line{3}, 7, 1, images); }},
      {"draw_character_image", [] { draw_character_image(ByteColumn{2}, Line{3}, 1, images); }},
      {"save_block", [] { save_block(ByteColumn{5}, Line{6}, 8, 4, block); }},
      {"restore_block", [] { restore_block(ByteColumn{9}, Line{30}, block); }},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(pc98().grcg.mode, 0) << c.name;
  }
}

}  // namespace
