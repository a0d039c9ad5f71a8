// Text-art sources: what they draw, and the line of each fault.
#include <gtest/gtest.h>

#include <string>

#include "packer/art_source.h"

namespace {

// The header's codes 10..15 make six characters, held at index code - 10. The 2x2 tiles of 2 x 1
// pixels need a picture four characters wide and two lines high, and they take codes 10 to 13 from
// left to right, then down. Code 14 is left undrawn and the glyph goes to 15. In the art '.' is 0,
// '#' is 1, and a hexadecimal digit is its own value.
TEST(ArtSource, TilesAreCutRowByRowAndUndrawnCharactersStayBlank) {
  const std::string text =
      "; two by two tiles of 2 x 1 pixels, one glyph after them\n"
      "bfnt depth 3 size 2x1 codes 10..15\n"
      "palette race2\n"
      "tiles 10 2x2 a picture\n"
      "12AB\n"
      "C.F4\n"
      "\n"
      "glyph 15 last\n"
      "#0\n";
  const packer::ArtResult result = packer::parse_art(text);
  // The message after << is evaluated on failure alone, so faults[0] is not touched when the list
  // is empty.
  ASSERT_TRUE(result.faults.empty()) << result.faults[0].line << ": " << result.faults[0].message;
  const auto& c = result.image.characters;
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[0], (std::vector<uint8_t>{1, 2}));    // upper left
  EXPECT_EQ(c[1], (std::vector<uint8_t>{10, 11}));  // upper right
  EXPECT_EQ(c[2], (std::vector<uint8_t>{12, 0}));   // lower left
  EXPECT_EQ(c[3], (std::vector<uint8_t>{15, 4}));   // lower right
  EXPECT_EQ(c[4], (std::vector<uint8_t>{0, 0}));    // not drawn
  EXPECT_EQ(c[5], (std::vector<uint8_t>{1, 0}));
  ASSERT_TRUE(result.image.palette);
  EXPECT_EQ(result.image.palette->size(), 16u);
  // Colour 5 of the second race palette: green 10, red 15, blue 0.
  EXPECT_EQ((*result.image.palette)[5], (packer::Colour{15, 10, 0}));
  EXPECT_EQ(result.image.first, 10);
}

TEST(ArtSource, APaletteOfDepthZeroTakesTheFirstTwoColours) {
  const packer::ArtResult result =
      packer::parse_art("bfnt depth 0 size 8x1 codes 0..0\npalette title\n");
  ASSERT_TRUE(result.faults.empty());
  ASSERT_TRUE(result.image.palette);
  // Depth 0 means one bit a pixel, hence two colours, where depth 3 above takes sixteen.
  EXPECT_EQ(result.image.palette->size(), 2u);
  EXPECT_EQ((*result.image.palette)[1], (packer::Colour{0, 0, 15}));
}

struct BrokenSource {
  const char* name;
  const char* text;
  // Counted from 1 over every line of the text, comments and blank lines included.
  int line;  // the line the first fault names
};

// A bad row is named by its own line, but tiles that run out of codes by their directive: 2x2 from
// code 2 would need 2..5 where the file ends at 3. A second drawing of a code is blamed on the
// second glyph line, and art that stops early on the last line present.
const BrokenSource BrokenSources[] = {
    {"no_header", "glyph 0\n", 1},
    {"header_without_codes", "; fonts\nbfnt depth 0 size 8x1\n", 2},
    {"size_the_loader_cannot_take", "bfnt depth 0 size 3x1 codes 0..0\n", 1},
    {"row_too_short", "bfnt depth 0 size 8x2 codes 0..0\nglyph 0\n########\n#######\n", 4},
    {"row_too_long", "bfnt depth 0 size 8x1 codes 0..0\nglyph 0\n#########\n", 3},
    {"pixel_beyond_depth_zero", "bfnt depth 0 size 8x1 codes 0..0\nglyph 0\n#.2.....\n", 3},
    {"pixel_that_is_no_digit", "bfnt depth 3 size 4x1 codes 0..0\nglyph 0\n1G..\n", 3},
    {"code_outside_the_file", "bfnt depth 0 size 8x1 codes 0..3\n\nglyph 4\n........\n", 3},
    {"tiles_past_the_last_code",
     "bfnt depth 0 size 8x1 codes 0..3\ntiles 2 2x2\n................\n................\n", 2},
    {"drawn_twice",
     "bfnt depth 0 size 8x1 codes 0..3\nglyph 1\n........\nglyph 1\n........\n", 4},
    {"art_cut_short", "bfnt depth 0 size 8x3 codes 0..3\nglyph 1\n........\n", 3},
    {"unknown_palette", "bfnt depth 3 size 8x1 codes 0..0\npalette sunset\n", 2},
    {"unknown_directive", "bfnt depth 3 size 8x1 codes 0..0\npicture 0\n", 2},
};

class ArtSourceFault : public ::testing::TestWithParam<BrokenSource> {};

TEST_P(ArtSourceFault, NamesTheLine) {
  const packer::ArtResult result = packer::parse_art(GetParam().text);
  // Must stop the test here, since indexing an empty list below would be undefined.
  ASSERT_FALSE(result.faults.empty());
  EXPECT_EQ(result.faults[0].line, GetParam().line) << result.faults[0].message;
}

// The case names become part of the test names, so they must be unique and keep to letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Sources, ArtSourceFault, ::testing::ValuesIn(BrokenSources),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
