// The DOS console: bytes from the standard output and INT 29h on text VRAM.
#include <string>

#include "platform/face/cpu.h"
#include "platform/face/dos.h"
#include "support/machine_fixture.h"

namespace {

// Sends bytes to the emulated DOS console and compares the text and attribute cells of video
// memory and the cursor with what they should become. Bytes go in by two routes, the standard
// output stream and INT 29h, which share one cursor, one colour and one parser state but treat a
// line feed differently. cell and attribute read video memory by index, row times 80 plus column,
// and console() gives the cursor and modes. Escape sequences count rows and columns from 1, the
// checks from 0.
constexpr int COLUMNS = 80;

void int29(const std::string& bytes) {
  for (unsigned char c : bytes) {
    REGS regs{};
    regs.h.al = c;
    int86(0x29, &regs, &regs);
  }
}

uint16_t cell(int index) { return pc98().text.cells[index]; }
uint16_t attribute(int index) { return pc98().text.attributes[index]; }

struct Expected {
  int index;  // -1 ends the list
  uint16_t cell;
  uint16_t attribute;
};
// A row with fewer than three cells needs this end: the entries left out are zero-filled, and
// index 0 would be read as a check of the first cell.
constexpr Expected END = {-1, 0, 0};

struct CellCase {
  const char* name;
  const char* bytes;
  bool through_int29;  // else the standard output stream
  Expected cells[3];
  int row, column;  // the cursor afterwards
};

// A double-width cell holds the JIS trail byte high and the lead byte less 0x20 low; the right
// half adds 0x80. Bytes 82 A0 are JIS 2422, so 0x2204 and 0x2284. The attribute's top three bits
// are green, red and blue over a set bit 0: red gives 0x40 + 1 = 0x41, white 0xE0 + 1. The row
// ending with the cursor at 23, 79 stops there because row 24 belongs to the function-key line.
const CellCase CellCases[] = {
    {"ascii", "A", false, {{0, 0x0041, 0xE1}, {1, 0x0020, 0xE1}, END}, 0, 1},
    {"hiragana_a", "\x82\xA0", false, {{0, 0x2204, 0xE1}, {1, 0x2284, 0xE1}, END}, 0, 2},
    {"kanji_row_30", "\x88\x9F", true, {{0, 0x2110, 0xE1}, {1, 0x2190, 0xE1}, END}, 0, 2},
    {"lead_e0", "\xE0\x40", false, {{0, 0x213F, 0xE1}, {1, 0x21BF, 0xE1}, END}, 0, 2},
    {"ideographic_space", "\x81\x40", false, {{0, 0x2101, 0xE1}, {1, 0x2181, 0xE1}, END}, 0, 2},
    {"trail_below_80", "\x83\x5C", false, {{0, 0x3D05, 0xE1}, {1, 0x3D85, 0xE1}, END}, 0, 2},
    {"half_width_katakana", "\xB1", false, {{0, 0x00B1, 0xE1}, END}, 0, 1},
    {"lone_lead_dropped", "\x82 A", false, {{0, 0x0020, 0xE1}, {1, 0x0041, 0xE1}, END}, 0, 2},
    {"red", "\x1b[31mA", false, {{0, 0x0041, 0x41}, END}, 0, 1},
    {"green", "\x1b[32mA", true, {{0, 0x0041, 0x81}, END}, 0, 1},
    {"yellow", "\x1b[33mA", false, {{0, 0x0041, 0xC1}, END}, 0, 1},
    {"blue", "\x1b[34mA", true, {{0, 0x0041, 0x21}, END}, 0, 1},
    {"magenta", "\x1b[35mA", false, {{0, 0x0041, 0x61}, END}, 0, 1},
    {"cyan", "\x1b[36mA", false, {{0, 0x0041, 0xA1}, END}, 0, 1},
    {"black", "\x1b[30mA", false, {{0, 0x0041, 0x01}, END}, 0, 1},
    {"white_after_red", "\x1b[31m\x1b[37mA", true, {{0, 0x0041, 0xE1}, END}, 0, 1},
    {"reset", "\x1b[34m\x1b[0mA", false, {{0, 0x0041, 0xE1}, END}, 0, 1},
    {"reset_then_colour", "\x1b[0;31mA", false, {{0, 0x0041, 0x41}, END}, 0, 1},
    {"other_rendition_ignored", "\x1b[1;7mA", false, {{0, 0x0041, 0xE1}, END}, 0, 1},
    {"locate_two_digits", "\x1b[06;01HX", true, {{5 * COLUMNS, 0x0058, 0xE1}, END}, 5, 1},
    {"locate_one_digit", "\x1b[3;7HX", false, {{2 * COLUMNS + 6, 0x0058, 0xE1}, END}, 2, 7},
    {"locate_home", "AB\x1b[HX", false, {{0, 0x0058, 0xE1}, {1, 0x0042, 0xE1}, END}, 0, 1},
    {"locate_clamped_above_key_line", "\x1b[25;99H", false, {END}, 23, 79},
    {"backspace", "AB\bC", false, {{0, 0x0041, 0xE1}, {1, 0x0043, 0xE1}, END}, 0, 2},
    {"backspace_at_column_0", "\bA", true, {{0, 0x0041, 0xE1}, END}, 0, 1},
    {"carriage_return", "AB\rC", false, {{0, 0x0043, 0xE1}, {1, 0x0042, 0xE1}, END}, 0, 1},
    {"stream_line_feed_is_cr_lf", "A\nB", false, {{COLUMNS, 0x0042, 0xE1}, END}, 1, 1},
    {"int29_line_feed_alone", "A\nB", true, {{COLUMNS + 1, 0x0042, 0xE1}, END}, 1, 2},
    {"unknown_sequence_ignored", "\x1b[5CA", false, {{0, 0x0041, 0xE1}, END}, 0, 1},
    {"private_sequence_ignored", "\x1b[?25lA", false, {{0, 0x0041, 0xE1}, END}, 0, 1},
    {"esc_equals_swallows_two", "\x1b=  A", true, {{0, 0x0041, 0xE1}, END}, 0, 1},
    {"charset_choice_swallowed", "\x1b(BA", false, {{0, 0x0041, 0xE1}, END}, 0, 1},
    {"control_codes_show_nothing", "\x07\tA", false, {{0, 0x0041, 0xE1}, END}, 0, 1},
    {"double_width_from_last_column",
     "\x1b[1;80H\x82\xA0",
     false,
     {{79, 0x0020, 0xE1}, {COLUMNS, 0x2204, 0xE1}, {COLUMNS + 1, 0x2284, 0xE1}},
     1,
     2},
    {"wrap_after_last_column", "\x1b[1;80HAB", false, {{79, 0x0041, 0xE1}, {COLUMNS, 0x0042, 0xE1}, END}, 1, 1},
    {"left_half_overwritten", "\x82\xA0\rA", false, {{0, 0x0041, 0xE1}, {1, 0x0020, 0xE1}, END}, 0, 1},
    {"right_half_overwritten", "\x82\xA0\bA", false, {{0, 0x0020, 0xE1}, {1, 0x0041, 0xE1}, END}, 0, 2},
};

class ConsoleCells : public MachineTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(ConsoleCells, WritesTextVram) {
  const CellCase& c = GetParam();
  if (c.through_int29) {
    int29(c.bytes);
  } else {
    dos_puts_stdout(c.bytes);
  }
  for (const auto& expected : c.cells) {
    if (expected.index < 0) {
      break;
    }
    EXPECT_EQ(cell(expected.index), expected.cell) << "cell " << expected.index;
    EXPECT_EQ(attribute(expected.index), expected.attribute) << "attribute " << expected.index;
  }
  EXPECT_EQ(console().row, c.row);
  EXPECT_EQ(console().column, c.column);
}

INSTANTIATE_TEST_SUITE_P(Dos, ConsoleCells, ::testing::ValuesIn(CellCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MachineTest, PowerOnConsoleIsClearWhiteAndHome) {
  for (int i = 0; i < 25 * COLUMNS; ++i) {
    ASSERT_EQ(cell(i), 0x0020) << i;
    ASSERT_EQ(attribute(i), 0x00E1) << i;
  }
  EXPECT_EQ(console().attribute, 0xE1);
  EXPECT_EQ(console().row, 0);
  EXPECT_EQ(console().column, 0);
  EXPECT_FALSE(console().function_keys_hidden);
  EXPECT_FALSE(console().cursor_hidden);
}

TEST_F(MachineTest, ClearScreenFillsWithBlankInCurrentAttributeAndHomes) {
  // Hiding the key line opens row 24 to the cursor, so all 25 rows are filled before the clear.
  dos_printf("\x1b[>1h");
  for (int row = 0; row < 25; ++row) {
    dos_printf("\x1b[%d;1H\x82\xA0xyz", row + 1);
  }
  // The colour changes after the filling, so 0x41 in the cells must come from the clear itself.
  dos_printf("\x1b[31m\x1b[2J");
  for (int i = 0; i < 25 * COLUMNS; ++i) {
    ASSERT_EQ(cell(i), 0x0020) << i;
    ASSERT_EQ(attribute(i), 0x0041) << i;
  }
  EXPECT_EQ(console().row, 0);
  EXPECT_EQ(console().column, 0);
}

TEST_F(MachineTest, ModeSequencesSetConsoleState) {
  // The steps build on one another: the third shows the keys again and must leave the cursor
  // hidden.
  const struct {
    const char* bytes;
    bool keys_hidden, cursor_hidden;
  } steps[] = {
      {"\x1b[>1h", true, false},
      {"\x1b[>5h", true, true},
      {"\x1b[>1l", false, true},
      {"\x1b[>5l", false, false},
  };
  for (const auto& step : steps) {
    int29(step.bytes);
    // + 1 skips the escape byte in the failure message.
    EXPECT_EQ(console().function_keys_hidden, step.keys_hidden) << step.bytes + 1;
    EXPECT_EQ(console().cursor_hidden, step.cursor_hidden) << step.bytes + 1;
  }
}

// A line feed on the last text row moves the screen up; the row of the function-key line,
// while it shows, takes no part.
TEST_F(MachineTest, LineFeedOnLastRowScrolls) {
  const struct {
    bool keys_hidden;
    int last_row;
  } cases[] = {{false, 23}, {true, 24}};
  for (const auto& c : cases) {
    machine_reset(quiet_config());
    if (c.keys_hidden) {
      dos_printf("\x1b[>1h");
    }
    pc98().text.cells[24 * COLUMNS + 5] = 0x0031;  // a mark in the bottom row
    // The line feed moves "last" up one row; blue is set before it, so 0x21 in the new row shows
    // that scrolling fills with the current attribute.
    dos_printf("\x1b[1;1Htop\x1b[%d;1H\x1b[34mlast\n", c.last_row + 1);
    SCOPED_TRACE(c.keys_hidden ? "key line hidden" : "key line shown");
    EXPECT_EQ(cell(0), 0x0020);  // "top" scrolled off
    EXPECT_EQ(cell((c.last_row - 1) * COLUMNS), 0x006C);
    EXPECT_EQ(attribute((c.last_row - 1) * COLUMNS), 0x21);
    EXPECT_EQ(cell(c.last_row * COLUMNS), 0x0020);  // the new row: blank, current attribute
    EXPECT_EQ(attribute(c.last_row * COLUMNS), 0x21);
    EXPECT_EQ(console().row, c.last_row);
    EXPECT_EQ(console().column, 0);
    EXPECT_EQ(cell(24 * COLUMNS + 5), c.keys_hidden ? 0x0020 : 0x0031);
  }
}

TEST_F(MachineTest, FullLastRowWrapsAndScrolls) {
  dos_printf("\x1b[24;1H");
  for (int i = 0; i < COLUMNS; ++i) {
    // The 80th character fills column 79 and scrolls at once, before another arrives, so the F
    // moves from row 23 to row 22.
    int29(i == 0 ? "F" : "-");
  }
  EXPECT_EQ(cell(22 * COLUMNS), 0x0046);
  EXPECT_EQ(console().row, 23);
  EXPECT_EQ(console().column, 0);
}

TEST_F(MachineTest, ShowingKeyLineAgainMovesCursorOffIt) {
  // Text is on row 24 when the key line comes back; the screen moves up with it, and its first
  // letter is found on row 23.
  dos_printf("\x1b[>1h\x1b[25;1Hbottom\x1b[>1l");
  EXPECT_EQ(console().row, 23);
  EXPECT_EQ(cell(23 * COLUMNS), 0x0062);
}

// Both an escape sequence and a double-byte character are cut in the middle and finished by the
// other route, so the parser must keep its state across calls and routes.
TEST_F(MachineTest, SequenceSplitOverCallsTakesEffect) {
  dos_puts_stdout("\x1b[");
  dos_puts_stdout("3");
  int29("1m");
  dos_puts_stdout("\x82");
  int29("\xA0");
  EXPECT_EQ(cell(0), 0x2204);
  EXPECT_EQ(attribute(0), 0x41);
}

}  // namespace
