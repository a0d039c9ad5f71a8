#include "host/picture/screen_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/picture/char_rom.h"
#include "support/machine_fixture.h"

namespace {

struct Cell {
  int column;
  uint16_t word;
  uint8_t attribute;
};

struct Case {
  const char* name;
  std::vector<Cell> cells;  // on row 4 of a blank screen
  const char* line;         // what row 4 reads
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ScreenText : public MachineTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    char_rom_load(UNIFONT_JP_PATH);  // the Unicode of the ROM codes does not need the font
  }
};

TEST_P(ScreenText, ReadsTheRowAsAPersonWould) {
  for (const Cell& cell : GetParam().cells) {
    pc98().text.cells[4 * 80 + cell.column] = cell.word;
    pc98().text.attributes[4 * 80 + cell.column] = cell.attribute;
  }
  std::string text = screen_text();
  std::vector<std::string> lines = lines_of(text);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(lines[4], GetParam().line);
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[5], "");
}

// The cases read across, a cell an entry: kept as written.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, ScreenText,
    ::testing::Values(
        Case{"UserGlyphsAsTheirAscii",
             {{2, 0x4F56, 0x41}, {3, 0x4FD6, 0x41}, {4, 0x4B56, 0x41}, {5, 0x4BD6, 0x41}},
             "  OK"},
        // 0'17"08 as the ranking writes it: digits, the minute mark, digits, the second mark.
        Case{"ATimeWithItsMarks",
             {{0, 0x3056, 0xE1}, {1, 0x30D6, 0xE1}, {2, 0x7256, 0xE1}, {3, 0x72D6, 0xE1},
              {4, 0x3156, 0xE1}, {5, 0x31D6, 0xE1}, {6, 0x3756, 0xE1}, {7, 0x37D6, 0xE1},
              {8, 0x7356, 0xE1}, {9, 0x73D6, 0xE1}, {10, 0x3056, 0xE1}, {11, 0x30D6, 0xE1},
              {12, 0x3856, 0xE1}, {13, 0x38D6, 0xE1}},
             "0\u203217\u203308"},
        Case{"APlaceAndTheHeadersNumberSign",
             {{0, 0x3156, 0xE1}, {1, 0x31D6, 0xE1}, {2, 0x6C56, 0xE1}, {3, 0x6CD6, 0xE1},
              {5, 0x7056, 0xE1}, {6, 0x70D6, 0xE1}, {7, 0x7156, 0xE1}, {8, 0x71D6, 0xE1}},
             "1st N\u00BA"},
        Case{"NameSignsAndCommands",
             {{0, 0x6056, 0xE1}, {1, 0x60D6, 0xE1}, {2, 0x6556, 0xE1}, {3, 0x65D6, 0xE1},
              {4, 0x6A56, 0xE1}, {5, 0x6AD6, 0xE1}},
             "\u2665\U0001F451\u232B"},
        // A big character of the race: its character in the upper left quarter (glyph 82h,
        // code 7702h), nothing in the upper right (83h).
        Case{"ABigCharacterReadsOnce",
             {{0, 0x0257, 0xE1}, {1, 0x02D7, 0xE1}, {2, 0x0357, 0xE1}, {3, 0x03D7, 0xE1},
              {4, 0x4156, 0xE1}, {5, 0x41D6, 0xE1}},
             "0A"},
        Case{"GlyphsTheTableDoesNotListAsDots",
             {{0, 0x7F56, 0xE1}, {1, 0x7FD6, 0xE1}, {2, 0x7457, 0xE1}, {3, 0x74D7, 0xE1}},
             ".."},
        Case{"RomTextAsUtf8",
             {{0, 0x0048, 0xE1}, {1, 0x0069, 0xE1}, {2, 0x00B1, 0xE1}, {3, 0x2110, 0xE1},
              {4, 0x2190, 0xE1}, {5, 0x0021, 0xE1}},
             "Hi\xEF\xBD\xB1\xE4\xBA\x9C!"},
        Case{"CodesWithoutACharacterAsDots", {{0, 0x0001, 0xE1}, {1, 0x00FF, 0xE1}}, ".."},
        Case{"SecretCellsAsSpaces",
             {{0, 0x0041, 0xE1}, {1, 0x0042, 0xE0}, {2, 0x4356, 0x40}, {3, 0x43D6, 0x40},
              {4, 0x0044, 0x21}},
             "A  D"},
        Case{"ALoneRightHalfReadsAsItsGlyph", {{6, 0x5AD6, 0x41}}, "      Z"},
        Case{"TheLastColumnsLeftHalfStillReads", {{79, 0x5A56, 0x41}},
             "                                                                               Z"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
