// Score files read, written and added to, and the ranking list they give.
#include "scores/score_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include "scores/ranking_screen.h"
#include "scores/screen_driver.h"
#include "support/game_fixture.h"
#include "text/program_paths.h"
#include "text/text_screen.h"

namespace {

// 39000 is the key of 6:30.00: 6 * 6000 + 30 * 100, in hundredths of a second. With CR LF the line
// is 27 bytes, the same as any line with a full date.
const std::string DefaultLine = "---------- 39000 00/00/00\r\n";

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Works on the global rank_table, which the functions under test share: reading fills it,
// insert_time changes it, and writing and drawing take from it.
class ScoreFileTest : public GameDriveTest {
 protected:
  void SetUp() override {
    GameDriveTest::SetUp();
    std::strcpy(program_directory, "A:\\");
    // Zeroed so that rows found after a read must come from that read and not from an earlier
    // test.
    std::memset(rank_table, 0, sizeof rank_table);
  }
  // The date is part of the machine's configuration and takes effect through a reset. Tests call
  // this before they load a table, and the program directory is set again after the reset so that
  // file names still resolve.
  void set_date(uint16_t year, uint8_t month, uint8_t day) {
    config.date = DosDate{year, month, day};
    machine_reset(config);
    std::strcpy(program_directory, "A:\\");
  }
  // A table of keys 100, 200, ... 1000 named "ROW0".."ROW9".
  void load_steps() {
    std::string file;
    for (int i = 0; i < 10; ++i) {
      char line[64];  // room for any int: GCC's -O1 cannot see that i is one digit
      // ROW0 and seven blanks make the ten-character name and its separator; the key is
      // right-aligned in five. The first line is "ROW0         100 01/00/99".
      std::snprintf(line, sizeof line, "ROW%d       %5d 01/0%d/99\r\n", i, (i + 1) * 100, i);
      file += line;
    }
    put_file("STEPS.SCR", file);
    read_score_file("STEPS.SCR");
  }
};

// The index serves the failure message alone; the caller picks the row.
void expect_default_row(const RankEntry& row, int i) {
  EXPECT_STREQ(row.name, "----------") << "row " << i;
  EXPECT_EQ(row.time_key, 39000) << "row " << i;
  EXPECT_EQ(row.minutes, 6) << "row " << i;
  EXPECT_EQ(row.seconds, 30) << "row " << i;
  EXPECT_EQ(row.hundredths, 0) << "row " << i;
  EXPECT_STREQ(row.date, "00/00/00") << "row " << i;
}

// Ten lines: the name in ten characters, a blank, the key right-aligned in five, a blank and
// the date; CR LF after each.
void expect_well_formed_file(const std::string& bytes) {
  size_t at = 0;
  for (int i = 0; i < 10; ++i) {
    const size_t end = bytes.find("\r\n", at);
    // A failed ASSERT in this helper ends the helper, not the calling test.
    ASSERT_NE(end, std::string::npos) << "line " << i;
    const std::string line = bytes.substr(at, end - at);
    // Everything up to the second blank takes 17 characters. The date adds one to eight, so a line
    // has 18 to 25.
    ASSERT_GE(line.size(), 18u) << line;
    ASSERT_LE(line.size(), 25u) << line;
    EXPECT_EQ(line[10], ' ') << line;
    EXPECT_EQ(line[16], ' ') << line;
    const std::string key = line.substr(11, 5);
    // Skips the padding. From the first digit on, nothing but digits may follow, so "12 34" or a
    // sign fails.
    const size_t digits = key.find_first_not_of(' ');
    ASSERT_NE(digits, std::string::npos) << line;
    EXPECT_EQ(key.find_first_not_of("0123456789", digits), std::string::npos) << line;
    for (char c : line) {
      EXPECT_TRUE(c >= 32 && c <= 126) << line;
    }
    // Steps over CR LF to the next line.
    at = end + 2;
  }
  // After ten lines the position must be the end of the file, so an eleventh line or stray bytes
  // fail here.
  EXPECT_EQ(at, bytes.size());
}

TEST_F(ScoreFileTest, MissingFileGivesTheDefaultRankingAndCreatesNothing) {
  read_score_file("NONE.SCR");
  for (int i = 0; i < 10; ++i) expect_default_row(rank_table[i], i);
  EXPECT_FALSE(file_exists("NONE.SCR"));
}

TEST_F(ScoreFileTest, DefaultTableIsWrittenByteForByte) {
  read_score_file("NONE.SCR");
  // 255 reports a written file; 0, in the next test, reports that it could not be created.
  EXPECT_EQ(write_score_file("SLOPE.SCR"), 255);
  EXPECT_EQ(file_bytes("SLOPE.SCR"), repeat(DefaultLine, 10));
}

TEST_F(ScoreFileTest, WriteThatCannotCreateTheFileGivesZero) {
  read_score_file("NONE.SCR");
  EXPECT_EQ(write_score_file("NODIR\\SLOPE.SCR"), 0);
}

// Trailing blanks belong to the name and must survive the trip through the file, or a short name
// would come back with fewer than ten characters.
TEST_F(ScoreFileTest, PaddedNameReadsBackWithItsBlanks) {
  read_score_file("NONE.SCR");
  std::memcpy(rank_table[0].name, "AB        ", 11);
  // The time fields keep 6:30.00 here, yet the file gets 1234, because a line is written from the
  // key.
  rank_table[0].time_key = 1234;
  ASSERT_EQ(write_score_file("PAD.SCR"), 255);
  EXPECT_EQ(file_bytes("PAD.SCR").substr(0, 27), "AB          1234 00/00/00\r\n");
  // Clears the table so that the values checked next come from the file.
  std::memset(rank_table, 0, sizeof rank_table);
  read_score_file("PAD.SCR");
  EXPECT_STREQ(rank_table[0].name, "AB        ");
  EXPECT_EQ(rank_table[0].time_key, 1234);
  expect_default_row(rank_table[1], 1);
}

// A key and the time it must split into: minutes are key / 6000, then seconds and hundredths come
// from the remainder.
struct KeyTime {
  uint16_t key;
  int16_t minutes, seconds, hundredths;
};
// 12345 leaves 345 after two minutes, so 3 seconds and 45. The largest 16-bit key, 65535, leaves
// 5535 after ten minutes: 55 seconds and 35.
const KeyTime KeyTimes[] = {
    {6000, 1, 0, 0}, {39000, 6, 30, 0}, {99, 0, 0, 99}, {0, 0, 0, 0}, {65535, 10, 55, 35},
    {12345, 2, 3, 45},
};

// The lines end in LF alone and their keys are neither padded nor sorted. Row i must still match
// line i, so the reader keeps the file's order.
TEST_F(ScoreFileTest, TimeComesFromTheKey) {
  std::string file;
  for (const KeyTime& k : KeyTimes) {
    file += "NAME       " + std::to_string(k.key) + " 01/01/01\n";
  }
  put_file("KEYS.SCR", file);
  read_score_file("KEYS.SCR");
  for (size_t i = 0; i < std::size(KeyTimes); ++i) {
    EXPECT_EQ(rank_table[i].time_key, KeyTimes[i].key);
    EXPECT_EQ(rank_table[i].minutes, KeyTimes[i].minutes) << KeyTimes[i].key;
    EXPECT_EQ(rank_table[i].seconds, KeyTimes[i].seconds) << KeyTimes[i].key;
    EXPECT_EQ(rank_table[i].hundredths, KeyTimes[i].hundredths) << KeyTimes[i].key;
  }
}

// Damaged files: what a row becomes. Rows not named keep the default ranking.
struct Damage {
  const char* name;
  // A std::string and not a char pointer, since one case has a NUL among its bytes.
  std::string bytes;
  // The one row whose values are compared; the other rows are checked for form alone.
  int row;
  const char* row_name;  // nullptr: the default row
  uint16_t key;
  const char* date;
};
// Test names say what a case is; gtest prints the case by it.
void PrintTo(const Damage& c, std::ostream* out) { *out << c.name; }

// A line too short for a key, or with a key that is not a plain number up to 65535, gives a
// default row but still uses up its place: after "AB" the next line is row 1. A missing or bad
// date costs the date alone, so the ten characters of 2026/01/01 become 00/00/00. Control and high
// bytes in a name turn into blanks. The excess of a long line is dropped and does not become a
// row. Ctrl-Z ends the text, as DOS text files do.
const Damage Damages[] = {
    {"one_line", "ALPHA       1000 01/02/03\r\n", 0, "ALPHA     ", 1000, "01/02/03"},
    {"no_line_end", "ALPHA       1000 01/02/03", 0, "ALPHA     ", 1000, "01/02/03"},
    {"empty_file", "", 0, nullptr, 0, nullptr},
    {"short_line", "AB\r\nNEXT        200 02/02/02\r\n", 0, nullptr, 0, nullptr},
    {"after_short_line", "AB\r\nNEXT        200 02/02/02\r\n", 1, "NEXT      ", 200, "02/02/02"},
    {"key_without_date", "KEYONLY     300\r\n", 0, "KEYONLY   ", 300, "00/00/00"},
    {"long_line", "LONG        400 04/04/04 " + std::string(90, 'Z') + "\r\n", 0, "LONG      ",
     400, "04/04/04"},
    {"after_long_line",
     "LONG        400 04/04/04 " + std::string(90, 'Z') + "\r\nNEXT        500 05/05/05\r\n", 1,
     "NEXT      ", 500, "05/05/05"},
    {"letters_for_key", "BAD        abc 01/01/01\r\n", 0, nullptr, 0, nullptr},
    {"key_with_letters", "BAD        12x 01/01/01\r\n", 0, nullptr, 0, nullptr},
    {"negative_key", "BAD        -5 01/01/01\r\n", 0, nullptr, 0, nullptr},
    {"key_above_16_bits", "BIG        70000 01/01/01\r\n", 0, nullptr, 0, nullptr},
    {"long_date", "DATE         500 2026/01/01\r\n", 0, "DATE      ", 500, "00/00/00"},
    {"high_bytes_in_name", "\x82\xa0NAME        600 01/01/01\r\n", 0, "  NAME    ", 600,
     "01/01/01"},
    {"high_bytes_in_date", "NAME         600 01/0\xe9/01\r\n", 0, "NAME      ", 600,
     "00/00/00"},
    {"control_bytes_in_name", std::string("A\tB\x01" "C\x7f     700 01/01/01\r\n"), 0,
     "A B C     ", 700, "01/01/01"},
    {"nul_in_name", std::string("AB\0CD       800 01/01/01\r\n", 26), 0, nullptr, 0, nullptr},
    {"ctrl_z_ends_the_file", "ONE          100 01/01/01\r\n\x1aTWO          200 01/01/01\r\n", 1,
     nullptr, 0, nullptr},
};

class ScoreDamageTest : public ScoreFileTest, public ::testing::WithParamInterface<Damage> {};

// Checks the invariants every row must meet after any input, then the one row the case describes,
// and last that writing and reading again changes nothing.
TEST_P(ScoreDamageTest, EveryRowStaysWellFormedAndWritesBackTheSame) {
  const Damage& d = GetParam();
  put_file("HURT.SCR", d.bytes);
  // The fill holds no NUL, so a row the reader left untouched would fail the length checks below.
  std::memset(rank_table, 0x55, sizeof rank_table);
  read_score_file("HURT.SCR");
  for (int i = 0; i < 10; ++i) {
    const RankEntry& row = rank_table[i];
    ASSERT_EQ(std::strlen(row.name), 10u) << "row " << i;
    ASSERT_LE(std::strlen(row.date), 8u) << "row " << i;
    for (char c : std::string(row.name) + row.date) {
      EXPECT_TRUE(c >= 32 && c <= 126) << "row " << i << " byte " << int(c);
    }
    // The time fields and the key must agree in each row, defaults included.
    EXPECT_EQ(row.minutes * 6000 + row.seconds * 100 + row.hundredths, row.time_key);
    if (i == d.row) {
      if (d.row_name == nullptr) {
        expect_default_row(row, i);
      } else {
        EXPECT_STREQ(row.name, d.row_name);
        EXPECT_EQ(row.time_key, d.key);
        EXPECT_STREQ(row.date, d.date);
      }
    }
  }
  // A copy is needed because the second read overwrites rank_table.
  RankTable first;
  std::memcpy(first, rank_table, sizeof first);
  ASSERT_EQ(write_score_file("HURT.SCR"), 255);
  expect_well_formed_file(file_bytes("HURT.SCR"));
  read_score_file("HURT.SCR");
  for (int i = 0; i < 10; ++i) {
    EXPECT_STREQ(rank_table[i].name, first[i].name);
    EXPECT_EQ(rank_table[i].time_key, first[i].time_key);
    EXPECT_STREQ(rank_table[i].date, first[i].date);
  }
}

INSTANTIATE_TEST_SUITE_P(Damaged, ScoreDamageTest, ::testing::ValuesIn(Damages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScoreFileTest, FewerThanTenLinesLeaveTheRestDefault) {
  put_file("FEW.SCR", "ONE          100 01/01/01\r\nTWO          200 02/02/02\r\n");
  read_score_file("FEW.SCR");
  EXPECT_STREQ(rank_table[1].name, "TWO       ");
  for (int i = 2; i < 10; ++i) expect_default_row(rank_table[i], i);
}

// Insertion: into the table given, the time, the place it gets, the keys afterwards.
struct Insertion {
  // Also the test's name in gtest, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  bool steps;  // the table 100..1000, else the default ranking
  int16_t minutes, seconds, hundredths;
  // Counted from 1; 0 means the time did not enter.
  int16_t place;
  uint16_t keys[10];
};
// Test names say what a case is; gtest prints the case by it.
void PrintTo(const Insertion& c, std::ostream* out) { *out << c.name; }

// 6:29.98 is 38998 and beats the default. A tie goes behind the row already there: 300 gets place
// 4, and a tie with the tenth gets none. Times past 16 bits must be refused and not wrapped:
// 10:55.36 is 65536, which would wrap to 0 and take first place, and 11:00.00 is 66000, which
// would wrap to 464 and take fifth.
const Insertion Insertions[] = {
    {"below_default", false, 6, 29, 98, 1,
     {38998, 39000, 39000, 39000, 39000, 39000, 39000, 39000, 39000, 39000}},
    {"equal_to_default", false, 6, 30, 0, 0,
     {39000, 39000, 39000, 39000, 39000, 39000, 39000, 39000, 39000, 39000}},
    {"at_first_place", true, 0, 0, 50, 1, {50, 100, 200, 300, 400, 500, 600, 700, 800, 900}},
    {"at_tenth_place", true, 0, 9, 50, 10,
     {100, 200, 300, 400, 500, 600, 700, 800, 900, 950}},
    {"tie_goes_after", true, 0, 3, 0, 4, {100, 200, 300, 300, 400, 500, 600, 700, 800, 900}},
    {"tie_with_tenth", true, 0, 10, 0, 0,
     {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}},
    {"slower_than_all", true, 1, 0, 0, 0, {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}},
    {"above_16_bits", true, 11, 0, 0, 0, {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}},
    {"just_above_16_bits", false, 10, 55, 36, 0,
     {39000, 39000, 39000, 39000, 39000, 39000, 39000, 39000, 39000, 39000}},
};

class InsertTest : public ScoreFileTest, public ::testing::WithParamInterface<Insertion> {};

TEST_P(InsertTest, FindsThePlaceAndMovesTheRowsBelow) {
  const Insertion& in = GetParam();
  // Comes before the table is loaded, since it resets the machine.
  set_date(2026, 3, 7);
  if (in.steps) {
    load_steps();
  } else {
    read_score_file("NONE.SCR");
  }
  // Kept to prove that a refused time leaves every byte alone, and to compare the moved rows with
  // where they stood.
  RankTable before;
  std::memcpy(before, rank_table, sizeof before);
  EXPECT_EQ(insert_time(in.minutes, in.seconds, in.hundredths), in.place);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(rank_table[i].time_key, in.keys[i]) << "row " << i;
  }
  if (in.place == 0) {
    EXPECT_EQ(std::memcmp(before, rank_table, sizeof before), 0);
    return;
  }
  const RankEntry& row = rank_table[in.place - 1];
  // The new row starts with ten blanks; the name is filled in later by the name entry.
  EXPECT_STREQ(row.name, "          ");
  EXPECT_STREQ(row.date, "03/07/26");
  EXPECT_EQ(row.minutes, in.minutes);
  EXPECT_EQ(row.seconds, in.seconds);
  EXPECT_EQ(row.hundredths, in.hundredths);
  for (int i = 0; i < in.place - 1; ++i) {
    EXPECT_STREQ(rank_table[i].name, before[i].name);
  }
  // Each row below the new one holds what stood one place higher, and the old tenth is gone. At
  // place 10 the loop has nothing to check.
  for (int i = in.place; i < 10; ++i) {
    EXPECT_STREQ(rank_table[i].name, before[i - 1].name);
    EXPECT_STREQ(rank_table[i].date, before[i - 1].date);
  }
}

INSTANTIATE_TEST_SUITE_P(Times, InsertTest, ::testing::ValuesIn(Insertions),
                         [](const auto& info) { return std::string(info.param.name); });

// 90 seconds stay 90 in the row while the key is 9005. Read back from a file, that key would give
// 1:30.05, so fields and key follow different rules here.
TEST_F(ScoreFileTest, InsertedTimeKeepsItsFieldsAsPassed) {
  read_score_file("NONE.SCR");
  EXPECT_EQ(insert_time(0, 90, 5), 1);
  EXPECT_EQ(rank_table[0].time_key, 9005);
  EXPECT_EQ(rank_table[0].minutes, 0);
  EXPECT_EQ(rank_table[0].seconds, 90);
}

struct DateCase {
  uint16_t year;
  uint8_t month, day;
  const char* text;
};
// The year is cut to two digits, so 2000 must give 00, and single-digit months and days get a
// leading zero.
const DateCase Dates[] = {{2026, 12, 31, "12/31/26"}, {1999, 1, 2, "01/02/99"},
                          {2000, 10, 9, "10/09/00"}};

TEST_F(ScoreFileTest, InsertedRowCarriesTodaysDate) {
  for (const DateCase& d : Dates) {
    set_date(d.year, d.month, d.day);
    read_score_file("NONE.SCR");
    ASSERT_EQ(insert_time(1, 0, 0), 1);
    EXPECT_STREQ(rank_table[0].date, d.text);
  }
}

// The header goes on the row passed in, 7, a rule on 8, the ten rows on 9 to 18 and a second rule
// on 19.
TEST_F(ScoreFileTest, RankListLaysOutHeaderRowsAndRules) {
  set_date(2026, 3, 7);
  load_steps();
  // 123 falls between 100 and 200, so the new row is second and ROW9 drops out.
  ASSERT_EQ(insert_time(0, 1, 23), 2);
  draw_rank_list(7);
  const std::string rule(34, '-');
  EXPECT_EQ(text_at(5, 7, 30), " pq    NAME      TIME     DATE");
  EXPECT_EQ(text_at(5, 8, 34), rule);
  EXPECT_EQ(text_at(5, 9, 33), " 1l " "ROW0      " "  0r01s00  " "01/00/99");
  EXPECT_EQ(text_at(5, 10, 33), " 2m " "          " "  0r01s23  " "03/07/26");
  EXPECT_EQ(text_at(5, 11, 33), " 3n " "ROW1      " "  0r02s00  " "01/01/99");
  EXPECT_EQ(text_at(5, 12, 33), " 4o " "ROW2      " "  0r03s00  " "01/02/99");
  EXPECT_EQ(text_at(5, 18, 33), "10o " "ROW8      " "  0r09s00  " "01/08/99");
  EXPECT_EQ(text_at(5, 19, 34), rule);
  // Everything blue, to the right half of each line's last character.
  for (int row = 7; row <= 19; ++row) {
    // A glyph covers two columns, so a line of n glyphs from column 5 ends at 5 + 2n - 1: 64 for
    // the 30 of the header, 72 for the 34 of a rule and 70 for the 33 of a row.
    const int last = row == 7 ? 64 : (row == 8 || row == 19) ? 72 : 70;
    EXPECT_EQ(attribute_at(5, row), ATTR_BLUE) << row;
    EXPECT_EQ(attribute_at(last, row), ATTR_BLUE) << row;
    // The next column must have another attribute, which catches a line coloured too far.
    EXPECT_NE(attribute_at(last + 1, row), ATTR_BLUE) << row;
  }
}

// Ten minutes need a second digit, which takes one of the leading blanks, so the date stays in its
// column.
TEST_F(ScoreFileTest, RankListShowsTenMinuteTimes) {
  put_file("TEN.SCR", "SLOW       65535 01/01/01\r\n");
  read_score_file("TEN.SCR");
  draw_rank_list(6);
  EXPECT_EQ(text_at(5, 8, 33), " 1l " "SLOW      " " 10r55s35  " "01/01/01");
}

// ---- a new row saved into the file as it is at the save ------------------------------------

TEST_F(ScoreFileTest, ReadSaysWhatItFound) {
  EXPECT_EQ(read_score_file("NONE.SCR"), SCORE_FILE_MISSING);
  EXPECT_EQ(read_score_file("NODIR\\NONE.SCR"), SCORE_FILE_MISSING);
  put_file("ONE.SCR", "ONE          100 01/01/26\r\n");
  EXPECT_EQ(read_score_file("ONE.SCR"), SCORE_FILE_READ);
  // A directory under the file's name exists but cannot be opened as a file, which makes the read
  // fail for another reason than absence.
  std::filesystem::create_directory(root / "HOLE.SCR");
  EXPECT_EQ(read_score_file("HOLE.SCR"), SCORE_FILE_UNREADABLE);
  for (int i = 0; i < 10; ++i) expect_default_row(rank_table[i], i);
}

TEST_F(ScoreFileTest, ANewRowGoesIntoWhatAnotherCopySavedMeanwhile) {
  load_steps();  // what the course selection showed
  // Copied from ROW9, so it brings that row's date, 01/09/99, which is expected in the saved line.
  RankEntry row = rank_table[9];
  std::memcpy(row.name, "MINE      ", 11);
  row.time_key = 250;
  // Another copy of the game saved its row since: ROW0..ROW9 with THEIRS at 150.
  std::string theirs = "ROW0         100 01/00/99\r\nTHEIRS       150 12/24/26\r\n";
  for (int i = 1; i < 9; ++i) {
    char line[64];  // room for any int: GCC's -O1 cannot see that i is one digit
    std::snprintf(line, sizeof line, "ROW%d       %5d 01/0%d/99\r\n", i, (i + 1) * 100, i);
    theirs += line;
  }
  put_file("STEPS.SCR", theirs);
  // Both start at -1, so the expected values must have been set by the call.
  int16_t old_file = -1;
  int error = -1;
  // The save must merge into the file's present rows, not into rank_table as loaded earlier, or
  // THEIRS would be lost. 250 comes after ROW1's 200 and so is the fourth line.
  ASSERT_EQ(save_new_row("STEPS.SCR", row, &old_file, &error), SCORE_FILE_WRITTEN);
  EXPECT_EQ(old_file, SCORE_FILE_READ);
  EXPECT_EQ(error, 0);
  const std::string saved = file_bytes("STEPS.SCR");
  expect_well_formed_file(saved);
  EXPECT_EQ(saved.substr(0, 3 * 27),
            "ROW0         100 01/00/99\r\nTHEIRS       150 12/24/26\r\n"
            "ROW1         200 01/01/99\r\n");
  EXPECT_EQ(saved.substr(3 * 27, 27), "MINE         250 01/09/99\r\n");
  // Taken to the end of the file, so it also shows that this tenth line is the last.
  EXPECT_EQ(saved.substr(9 * 27), "ROW7         800 01/07/99\r\n");  // ROW8 fell off the end
}

// Two failures: a directory in the file's place, which can be neither read nor written, and a path
// whose directory is missing. The state of the old file and the DOS error are reported separately
// in both.
TEST_F(ScoreFileTest, ASaveThatCannotBeMadeSaysWhy) {
  read_score_file("NONE.SCR");
  RankEntry row = rank_table[0];
  // Faster than every default row, so the row would enter and the failure comes from the file.
  row.time_key = 100;
  std::filesystem::create_directory(root / "HOLE.SCR");
  int16_t old_file = -1;
  int error = -1;
  EXPECT_EQ(save_new_row("HOLE.SCR", row, &old_file, &error), SCORE_FILE_NOT_WRITTEN);
  EXPECT_EQ(old_file, SCORE_FILE_UNREADABLE);
  EXPECT_EQ(error, DOS_ACCESS_DENIED);
  EXPECT_EQ(save_new_row("NODIR\\X.SCR", row, &old_file, &error), SCORE_FILE_NOT_WRITTEN);
  EXPECT_EQ(old_file, SCORE_FILE_MISSING);
  EXPECT_EQ(error, DOS_PATH_NOT_FOUND);
  // The failed save must not have removed or replaced what stood under that name.
  EXPECT_TRUE(std::filesystem::is_directory(root / "HOLE.SCR"));
}

}  // namespace
