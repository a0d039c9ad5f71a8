// The reader of the glyph table: its lines, and what it refuses with the line's number.
#include "host/picture/glyph_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each entry of the table must read back under its numeric code, whether the line wrote it in hex
// or decimal, with spaces before it or a carriage return at its end. The C++ literals double the
// escapes, so the line for 0x5C reaches the parser as two backslashes between quotes and yields
// one.
TEST(GlyphText, ReadsCodesTextsEscapesAndComments) {
  GlyphTexts texts;
  std::string problem;
  ASSERT_TRUE(
      parse_glyph_texts("; a comment\n"
                        "\n"
                        "0x41 \"A\"\n"
                        "  108 \"st\"   ; a comment after it\n"
                        "0x22 \"\\\"\"\n"
                        "0x5C \"\\\\\"\r\n"
                        "0x83 \"\"\n"
                        "0x72 \"\u2032\"\n",
                        texts, problem))
      << problem;
  EXPECT_EQ(texts[0x41], "A");
  EXPECT_EQ(texts[108], "st");
  EXPECT_EQ(texts[0x22], "\"");
  EXPECT_EQ(texts[0x5C], "\\");
  EXPECT_EQ(texts[0x83], "");
  EXPECT_EQ(texts[0x72], "\u2032");
  // No line names 0x42, so its entry must test false; 0x83 has a line with an empty text and must
  // equal the empty string.
  EXPECT_FALSE(texts[0x42]);
}

TEST(GlyphText, ABadLineIsNamedByItsNumber) {
  struct Case {
    const char* table;
    const char* problem;
  };
  const Case cases[] = {
      {"0x41 \"A\"\n0x100 \"x\"\n", "line 2: '0x100' is no code of 0..255"},
      {"A \"A\"\n", "line 1: 'A' is no code of 0..255"},
      {"0x41 A\n", "line 1: the text after the code is not in quotes"},
      {"0x41 \"A\n", "line 1: the text has no closing quote"},
      {"0x41 \"A\" B\n", "line 1: more after the text than a comment"},
      {"0x41 \"\\n\"\n", "line 1: only \\\" and \\\\ stand for another character"},
      {"\n0x41 \"A\"\n65 \"B\"\n", "line 3: a second line for the code 65"},
  };
  // Texts and problem are new for each table, so no code is left over to count as a second line.
  for (const Case& c : cases) {
    GlyphTexts texts;
    std::string problem;
    EXPECT_FALSE(parse_glyph_texts(c.table, texts, problem)) << c.table;
    EXPECT_EQ(problem, c.problem) << c.table;
  }
}

}  // namespace
