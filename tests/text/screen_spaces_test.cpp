// The screen's spaces: the calls take a place in the space they mean and no other, and the
// conversions put a text cell over the graphics it covers.
#include "text/screen_spaces.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "graphics/blocks.h"
#include "graphics/fill.h"
#include "text/text_screen.h"

namespace {

template <typename F, typename... Args>
constexpr bool takes = std::is_invocable_v<F, Args...>;

// A place of the wrong space, or a bare number, is refused where a call wants one.
static_assert(takes<decltype(text_put_string), TextColumn, TextRow, uint16_t, const char*>);
static_assert(!takes<decltype(text_put_string), TextRow, TextColumn, uint16_t, const char*>);
static_assert(!takes<decltype(text_put_glyph), int16_t, uint16_t, uint16_t, uint8_t>);
static_assert(takes<decltype(pixel_is), PixelX, Line, int16_t>);
static_assert(!takes<decltype(pixel_is), Line, PixelX, int16_t>);
static_assert(!takes<decltype(fill_span), ByteColumn, Line, PixelX, int16_t, uint8_t>);
static_assert(!takes<decltype(fill_band), TextRow, int16_t, int16_t, uint8_t>);
static_assert(takes<decltype(save_block), ByteColumn, Line, int16_t, int16_t, ScreenBlock*>);
static_assert(!takes<decltype(save_block), PixelX, Line, int16_t, int16_t, ScreenBlock*>);
static_assert(!takes<decltype(draw_character_image), TextColumn, Line, int16_t, const ImageBlock*>);

TEST(ScreenSpaces, ATextCellLiesOverItsByteColumnAndEightLines) {
  const struct {
    int16_t column, row;
    int16_t byte_column, line, first, last_of_two;
  } cases[] = {
      {0, 0, 0, 0, 0, 15},
      {13, 7, 13, 56, 104, 119},
      {79, 24, 79, 192, 632, 647},  // two bytes from the last column run past the picture
  };
  for (const auto& c : cases) {
    const ByteColumn byte_column = byte_column_under(TextColumn{c.column});
    EXPECT_EQ(byte_column.value, c.byte_column) << c.column;
    EXPECT_EQ(line_under(TextRow{c.row}).value, c.line) << c.row;
    EXPECT_EQ(first_pixel(byte_column).value, c.first) << c.column;
    EXPECT_EQ(last_pixel(byte_column, 2).value, c.last_of_two) << c.column;
  }
}

}  // namespace
