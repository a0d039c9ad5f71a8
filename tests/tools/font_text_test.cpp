// The table of what each glyph of the shipped font shows (assets/font.text) against the
// font's source: every glyph with a dot has a text and a glyph without one has none (or a
// blank), but for the big characters of the race (82h..D9h, four glyphs each), whose upper
// left quarter reads as the whole character and whose other three read as nothing; the signs
// of the game's texts read as the ASCII characters at their codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/picture/glyph_text.h"
#include "packer/art_source.h"
#include "packer/files.h"

namespace {

const std::filesystem::path Assets = std::filesystem::path(TALMORIX_SOURCE_DIR) / "assets";

TEST(FontText, EveryGlyphOfTheFontHasItsTextAndNoBlankGlyphShowsOne) {
  const auto source = packer::read_whole_file((Assets / "font.art").string());
  const auto table = packer::read_whole_file((Assets / "font.text").string());
  ASSERT_TRUE(source && table);
  const packer::ArtResult art = packer::parse_art(*source);
  ASSERT_TRUE(art.faults.empty());
  GlyphTexts texts;
  std::string problem;
  ASSERT_TRUE(parse_glyph_texts(*table, texts, problem)) << "font.text: " << problem;
  ASSERT_EQ(art.image.first, 0);
  for (size_t code = 0; code < art.image.characters.size() && code < texts.size(); ++code) {
    bool drawn = false;
    for (uint8_t pixel : art.image.characters[code]) drawn = drawn || pixel != 0;
    const std::optional<std::string>& text = texts[code];
    if (code >= 0x82 && code <= 0xD9) {
      ASSERT_TRUE(text) << "glyph " << code << " of a big character is not listed";
      EXPECT_EQ(text->empty(), (code - 0x82) % 4 != 0)
          << "glyph " << code << " shows '" << *text << "'";
    } else if (drawn) {
      EXPECT_TRUE(text && !text->empty()) << "glyph " << code << " has a dot and no text";
    } else if (text) {
      EXPECT_TRUE(text->empty() || *text == " ")
          << "glyph " << code << " has no dot and shows '" << *text << "'";
    }
  }
  for (int code = 0x20; code < 0x60; ++code) {
    EXPECT_EQ(texts[static_cast<size_t>(code)], std::string(1, static_cast<char>(code)));
  }
}

// The table the host was built with is the one beside the font's source.
TEST(FontText, TheHostReadsTheTableItWasBuiltWith) {
  const auto table = packer::read_whole_file((Assets / "font.text").string());
  ASSERT_TRUE(table);
  GlyphTexts texts;
  std::string problem;
  ASSERT_TRUE(parse_glyph_texts(*table, texts, problem));
  EXPECT_EQ(font_glyph_texts(), texts);
  EXPECT_EQ(font_glyph_texts()[0x72], "\u2032");
}

}  // namespace
