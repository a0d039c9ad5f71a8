// The program's double-width glyphs in text VRAM, and the console's control sequences.
#include "text/text_screen.h"

#include <gtest/gtest.h>

#include "support/game_fixture.h"

namespace {

// Cells and attributes are two parallel arrays addressed by row * 80 + column. Both accessors
// return references, so a test can plant words before a call as well as read them afterwards.
class TextScreenTest : public GameTest {
 protected:
  static uint16_t& cell(int i) { return pc98().text.cells[i]; }
  static uint16_t& attribute(int i) { return pc98().text.attributes[i]; }
};

TEST_F(TextScreenTest, GlyphCellWordsFollowTheUserGlyphCode) {
  struct Case {
    uint8_t code;
    uint16_t left, right;
  };
  // The high byte is the code's low seven bits. The low byte is 0x56 for codes below 0x80 and 0x57
  // from there on, and the right half adds 0x80 to it: 0x82 gives 0x0257 and 0x02D7.
  const Case cases[] = {
      {0x21, 0x2156, 0x21D6}, {0x41, 0x4156, 0x41D6}, {0x20, 0x2056, 0x20D6},
      {0x00, 0x0056, 0x00D6}, {0x7F, 0x7F56, 0x7FD6}, {0x80, 0x0057, 0x00D7},
      {0x82, 0x0257, 0x02D7}, {0xFF, 0x7F57, 0x7FD7},
  };
  for (const Case& c : cases) {
    machine_reset(quiet_config());
    text_put_glyph(TextColumn{0}, TextRow{0}, ATTR_RED, c.code);
    EXPECT_EQ(cell(0), c.left) << int{c.code};
    EXPECT_EQ(cell(1), c.right) << int{c.code};
    EXPECT_EQ(attribute(0), 0x0041);
    EXPECT_EQ(attribute(1), 0x0041);
  }
}

// The cell after the glyph is cleaned up only when it holds the right half of a double-width
// character whose left half the glyph has just overwritten.
TEST_F(TextScreenTest, OrphanedRightHalfBecomesASpace) {
  struct Case {
    const char* name;
    uint16_t cell12, after;
  };
  // Bit 7 alone does not mark a right half: 0x00C1 has it but its high byte is zero, so it stays.
  // 0x4156 has a high byte but no bit 7, and stays too.
  const Case cases[] = {
      {"right half", 0x41D6, 0x0020},
      {"right half of a machine glyph", 0x2481, 0x0020},
      {"left half", 0x4156, 0x4156},
      {"single-width character", 0x0041, 0x0041},
      {"single-width character with bit 7", 0x00C1, 0x00C1},
  };
  for (const Case& c : cases) {
    machine_reset(quiet_config());
    // The old character lies in cells 11 and 12. The new glyph takes 10 and 11, so its right half
    // destroys the old left half and leaves cell 12 without a partner.
    cell(11) = 0x4156;
    cell(12) = c.cell12;
    attribute(12) = ATTR_BLUE;
    text_put_glyph(TextColumn{10}, TextRow{0}, ATTR_WHITE, 'Z');
    EXPECT_EQ(cell(12), c.after) << c.name;
    // The clean-up replaces the character word and leaves the attribute, so the space keeps the
    // colour of the old cell.
    EXPECT_EQ(attribute(12), ATTR_BLUE) << c.name;
    EXPECT_EQ(cell(10), 0x5A56) << c.name;
    EXPECT_EQ(cell(11), 0x5AD6) << c.name;
  }
}

// Cells are counted straight through the screen: 3 * 80 + 79 is 319, and the right half goes to
// 320, which is column 0 of row 4.
TEST_F(TextScreenTest, GlyphAtTheLastColumnGoesOnInTheNextRow) {
  text_put_glyph(TextColumn{79}, TextRow{3}, ATTR_BLUE, 'A');
  EXPECT_EQ(cell(3 * 80 + 79), 0x4156);
  EXPECT_EQ(cell(4 * 80), 0x41D6);
  EXPECT_EQ(attribute(4 * 80), ATTR_BLUE);
}

TEST_F(TextScreenTest, RowUsesItsLowByteOnly) {
  text_put_glyph(TextColumn{2}, TextRow{0x105}, ATTR_RED, 'B');
  EXPECT_EQ(cell(5 * 80 + 2), 0x4256);
}

TEST_F(TextScreenTest, StringWritesTwoCellsPerByte) {
  // Right halves in the cells the string examines: 252 after its first byte, 254 after its
  // second.
  cell(252) = 0x41D6;
  // The first byte's clean-up turns cell 252 into a space, which the second byte then overwrites.
  // Cell 254 keeps its space because the string ends there, and 255 lies beyond the cells
  // examined.
  cell(254) = 0x42D6;
  cell(255) = 0x4356;
  attribute(254) = ATTR_BLUE;
  text_put_string(TextColumn{10}, TextRow{3}, ATTR_RED_REVERSE, "AB");
  EXPECT_EQ(cell(250), 0x4156);
  EXPECT_EQ(cell(251), 0x41D6);
  EXPECT_EQ(cell(252), 0x4256);
  EXPECT_EQ(cell(253), 0x42D6);
  EXPECT_EQ(cell(254), 0x0020);
  EXPECT_EQ(cell(255), 0x4356);
  for (int i = 250; i < 254; ++i) EXPECT_EQ(attribute(i), ATTR_RED_REVERSE) << i;
  EXPECT_EQ(attribute(254), ATTR_BLUE);
}

// Cell 100 is row 1, column 20, where the string would start. It holds a right half, so a clean-up
// done without a glyph would show.
TEST_F(TextScreenTest, EmptyStringWritesNothing) {
  cell(100) = 0x41D6;
  attribute(100) = ATTR_BLUE;
  text_put_string(TextColumn{20}, TextRow{1}, ATTR_RED, "");
  EXPECT_EQ(cell(100), 0x41D6);
  EXPECT_EQ(attribute(100), ATTR_BLUE);
}

TEST_F(TextScreenTest, StringRunsPastTheRowEnd) {
  text_put_string(TextColumn{78}, TextRow{0}, ATTR_WHITE, "XYZ");
  EXPECT_EQ(cell(78), 0x5856);
  EXPECT_EQ(cell(80), 0x5956);
  EXPECT_EQ(cell(82), 0x5A56);
  EXPECT_EQ(cell(83), 0x5AD6);
}

// The two-digit fields hold positions 1..99; with the function-key line shown the console's
// last row is 23.
TEST_F(TextScreenTest, LocateMovesTheConsoleCursor) {
  struct Case {
    uint8_t col, row;
  };
  for (const Case c : {Case{0, 5}, Case{0, 0}, Case{79, 23}, Case{9, 10}, Case{40, 12}}) {
    con_locate(c.col, c.row);
    EXPECT_EQ(console().column, c.col);
    EXPECT_EQ(console().row, c.row);
  }
  // The checks above read the console's own record of the cursor; this one shows that the next
  // character really lands there.
  con_locate(0, 5);
  con_putc('Q');
  EXPECT_EQ(cell(5 * 80) & 0xFF, 'Q');
}

TEST_F(TextScreenTest, ColourIndexesSelectTheAttributeColour) {
  // The colour sits in bits 5 to 7 of the attribute, so index 2 gives 0x40. The mask leaves the
  // other attribute bits out of the comparison.
  for (int16_t index = 0; index < 8; ++index) {
    con_color(index);
    EXPECT_EQ(console().attribute & 0xE0, index << 5) << index;
  }
  // Sets a known colour first, so that an index outside 0..7 can be seen to leave it alone.
  con_color(2);
  for (int16_t index : {8, -1, 100, -32768}) {
    con_color(index);
    EXPECT_EQ(console().attribute & 0xE0, 0x40) << "index " << index << " writes nothing";
  }
}

TEST_F(TextScreenTest, ConsoleTextGoesThroughInt29) {
  con_locate(3, 2);
  con_puts("OK!");
  EXPECT_EQ(cell(2 * 80 + 3) & 0xFF, 'O');
  EXPECT_EQ(cell(2 * 80 + 4) & 0xFF, 'K');
  EXPECT_EQ(cell(2 * 80 + 5) & 0xFF, '!');
  EXPECT_EQ(console().column, 6);
}

TEST_F(TextScreenTest, ClearScreenBlanksTheText) {
  text_put_string(TextColumn{0}, TextRow{0}, ATTR_RED, "ABC");
  text_clear_screen();
  // Three glyphs fill six cells, each with a nonzero high byte beforehand, so a zero there shows
  // the glyph is gone.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(cell(i) >> 8, 0) << i;
  EXPECT_EQ(console().row, 0);
  EXPECT_EQ(console().column, 0);
}

}  // namespace
