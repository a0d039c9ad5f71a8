// The row store and the course map loader on the stand-in's memory and drive.
#include "race/course_map.h"

#include <string>
#include <vector>

#include "support/game_fixture.h"

namespace {

// A row line of 40 characters that names its own number.
std::string row_line(int i) {
  // The filler depends on both column and i, so a shifted or swapped row fails the comparison; for
  // i = 0 the text is "R0-" followed by 'A' + 3 = 'D'.
  std::string s = std::string("R") + std::to_string(i) + "-";
  while (s.size() < 40) {
    s += static_cast<char>('A' + (s.size() + i) % 21);
  }
  return s;
}

// Takes exactly 40 characters instead of stopping at a terminator, so a line feed kept in the last
// column is compared too.
std::string row_text(int16_t i) {
  return std::string(reinterpret_cast<const char*>(CourseStore.rows[i]->columns), 40);
}

// The base fixture comes up first because the rows are reserved from the machine's memory, and
// they go back before it is torn down.
class CourseMapTest : public GameDriveTest {
 protected:
  void SetUp() override {
    GameDriveTest::SetUp();
    ASSERT_EQ(allocate_course_rows(MAX_COURSE_ROWS), MAX_COURSE_ROWS);
  }
  void TearDown() override {
    free_course_rows(MAX_COURSE_ROWS);
    GameDriveTest::TearDown();
  }
};

struct LoadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> rows;
};

// Different letters show which offset a row was cut from. A long line is read in pieces of 79
// characters: L120 gives 79, whose first 40 are 'f', then 41, whose first 40 are 'h'.
const std::string L39(39, 'b');
const std::string L40(40, 'c');
const std::string L79 = std::string(40, 'd') + std::string(39, 'e');
const std::string L120 = std::string(40, 'f') + std::string(39, 'g') + std::string(40, 'h') + "i";
// The title takes the first 79 characters; the 45 left over are read as a line and give a row of
// 40 'u'.
const std::string LongTitle = std::string(79, 't') + std::string(45, 'u');

// A piece is kept when it has at least 40 characters, counting its line feed but not the carriage
// return. So 39 letters and a line feed make a row ending in '\n', while 38 letters with CR LF
// count as 39 and are dropped. Of an 80-character line, "Q" and the line feed remain after the
// first piece, too short to keep.
const LoadCase LoadCases[] = {
    {"empty_file", "", {}},
    {"title_only", "COURSE\r\n", {}},
    {"title_without_line_end", "COURSE", {}},
    {"short_lines_only", "COURSE\r\n" + std::string(38, 'a') + "\r\n\r\nab\r\n", {}},
    {"thirty_nine_and_lf", "T\n" + L39 + "\n", {L39 + "\n"}},
    {"thirty_nine_and_cr_lf", "T\r\n" + L39 + "\r\n", {L39 + "\n"}},
    {"thirty_eight_and_cr_lf", "T\r\n" + std::string(38, 'b') + "\r\n", {}},
    {"forty_without_line_end", "T\r\n" + L40, {L40}},
    {"forty_and_more", "T\r\n" + L40 + "xyz\r\n", {L40}},
    {"seventy_nine_then_line_end", "T\r\n" + L79 + "\r\n", {L79.substr(0, 40)}},
    {"eighty_then_line_end", "T\r\n" + L79 + "Q\r\n", {L79.substr(0, 40)}},
    {"a_line_of_120", "T\r\n" + L120 + "\r\n", {L120.substr(0, 40), L120.substr(79, 40)}},
    {"long_title_remainder", LongTitle + "\r\n" + L40 + "\r\n",
     {LongTitle.substr(79, 40), L40}},
    {"short_lines_anywhere",
     "T\r\n\r\n" + row_line(1) + "\r\nshort\r\n\r\n" + row_line(2) + "\r\n" + std::string(10, ' ') +
         "\r\n",
     {row_line(1), row_line(2)}},
    {"blank_row_kept", "T\r\n" + std::string(40, ' ') + "\r\n", {std::string(40, ' ')}},
    {"ctrl_z_ends_the_file", "T\r\n" + row_line(1) + "\r\n\x1a" + row_line(2) + "\r\n",
     {row_line(1)}},
};

class CourseMapLoadTest : public CourseMapTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(CourseMapLoadTest, KeepsTheLinesOfFortyOrMoreWithTheirLineEnd) {
  const LoadCase& c = GetParam();
  put_file("SLOPE.MAP", c.bytes);
  int16_t n = load_course_map("A:\\SLOPE.MAP");
  ASSERT_EQ(n, static_cast<int16_t>(c.rows.size()));
  EXPECT_EQ(CourseStore.row_count, n);
  for (int16_t i = 0; i < n; ++i) {
    EXPECT_EQ(row_text(i), c.rows[i]) << "row " << i;
  }
  // Covers the rows the file did not fill as well: column 40 must stay 0 however long the loaded
  // line was.
  for (int16_t i = 0; i < MAX_COURSE_ROWS; ++i) {
    ASSERT_EQ(CourseStore.rows[i]->columns[40], 0) << "row " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, CourseMapLoadTest, ::testing::ValuesIn(LoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CourseMapTest, LineEndsOfEitherKindLoadTheSame) {
  std::string lf = "TITLE\n", crlf = "TITLE\r\n";
  for (int i = 0; i < 30; ++i) {
    std::string line = (i % 4 == 3) ? std::string(i, 'x') : row_line(i);
    lf += line + "\n";
    crlf += line + "\r\n";
  }
  put_file("LF.MAP", lf);
  put_file("CRLF.MAP", crlf);
  int16_t n = load_course_map("LF.MAP");
  std::vector<std::string> from_lf;
  for (int16_t i = 0; i < n; ++i) {
    from_lf.push_back(row_text(i));
  }
  ASSERT_EQ(load_course_map("crlf.map"), n);
  for (int16_t i = 0; i < n; ++i) {
    EXPECT_EQ(row_text(i), from_lf[i]) << "row " << i;
  }
  EXPECT_EQ(n, 30 - 7);
}

TEST_F(CourseMapTest, KeepsTheFirst2000OfMoreUsableLines) {
  std::string file = "BIG\r\n";
  for (int i = 0; i < 2500; ++i) {
    file += row_line(i) + "\r\n";
  }
  put_file("BIG.MAP", file);
  ASSERT_EQ(load_course_map("BIG.MAP"), 2000);
  EXPECT_EQ(row_text(0), row_line(0));
  EXPECT_EQ(row_text(1999), row_line(1999));
}

TEST_F(CourseMapTest, AShorterCourseLeavesTheLongerOnesLaterRowsUnread) {
  std::string longer = "LONG\r\n", shorter = "SHORT\r\n";
  for (int i = 0; i < 6; ++i) {
    longer += row_line(i) + "\r\n";
  }
  // Numbers 100 and 101 cannot be mistaken for the longer course's 0 to 5. Old rows are not
  // cleared, so row_count alone bounds the current course.
  for (int i = 100; i < 102; ++i) {
    shorter += row_line(i) + "\r\n";
  }
  put_file("LONG.MAP", longer);
  put_file("SHORT.MAP", shorter);
  ASSERT_EQ(load_course_map("LONG.MAP"), 6);
  ASSERT_EQ(load_course_map("SHORT.MAP"), 2);
  EXPECT_EQ(CourseStore.row_count, 2);
  EXPECT_EQ(row_text(0), row_line(100));
  EXPECT_EQ(row_text(1), row_line(101));
  for (int16_t i = 2; i < 6; ++i) {
    EXPECT_EQ(row_text(i), row_line(i)) << "row " << i;
  }
}

TEST_F(CourseMapTest, AMissingFileGivesNoRows) {
  put_file("SLOPE.MAP", "T\r\n" + row_line(0) + "\r\n");
  // This load leaves row_count at 1, so the 0 checked below shows that a failed open resets it.
  ASSERT_EQ(load_course_map("SLOPE.MAP"), 1);
  EXPECT_EQ(load_course_map("NOWHERE.MAP"), 0);
  EXPECT_EQ(CourseStore.row_count, 0);
}

TEST_F(CourseMapTest, LoadingClosesTheFile) {
  put_file("SLOPE.MAP", "T\r\n" + row_line(0) + "\r\n");
  // DOS gives a process a small number of handles; a loader that kept its file open would
  // run out long before this.
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(load_course_map("SLOPE.MAP"), 1) << "load " << i;
  }
}

TEST(CourseRows, EveryRowIsItsOwnTerminatedBuffer) {
  machine_reset(quiet_config());
  ASSERT_EQ(allocate_course_rows(MAX_COURSE_ROWS), MAX_COURSE_ROWS);
  for (int16_t i = 0; i < MAX_COURSE_ROWS; ++i) {
    ASSERT_NE(CourseStore.rows[i], nullptr);
    ASSERT_EQ(CourseStore.rows[i]->columns[40], 0);
  }
  // Writing a whole row in one buffer leaves its neighbour as it was.
  CourseStore.rows[1]->columns[0] = 'Q';
  // Index 40 is the terminator's place; rows less than 41 bytes apart would let this loop reach
  // the 'Q'.
  for (int c = 0; c < 41; ++c) {
    CourseStore.rows[0]->columns[c] = 'Z';
  }
  EXPECT_EQ(CourseStore.rows[1]->columns[0], 'Q');
  free_course_rows(MAX_COURSE_ROWS);
}

TEST(CourseRows, ShortOfMemoryReleasesWhatItReserved) {
  MachineConfig config = quiet_config();
  // 2000 rows of 41 bytes need 82000 bytes, more than 64 KB, so the reservation stops part way. It
  // returns the count reached, although those rows are no longer held.
  config.memory_kb = 64;
  machine_reset(config);
  int16_t reached = allocate_course_rows(MAX_COURSE_ROWS);
  ASSERT_GT(reached, 0);
  ASSERT_LT(reached, MAX_COURSE_ROWS);
  // With everything given back, the same attempt reaches the same count again, and the
  // arena holds one block of the whole that the rows took.
  EXPECT_EQ(allocate_course_rows(MAX_COURSE_ROWS), reached);
  void* whole = far_malloc(static_cast<uint32_t>(reached) * 41);
  EXPECT_NE(whole, nullptr);
  far_free(whole);
}

TEST(CourseRows, FreeingGivesEveryRowBack) {
  MachineConfig config = quiet_config();
  // Two full sets of at least 82000 bytes fit in 200 KB and a third does not, so rows kept back by
  // freeing would fail round 2.
  config.memory_kb = 200;
  machine_reset(config);
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(allocate_course_rows(MAX_COURSE_ROWS), MAX_COURSE_ROWS) << "round " << round;
    free_course_rows(MAX_COURSE_ROWS);
  }
}

}  // namespace
