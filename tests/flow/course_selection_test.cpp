// The course index, score file names, the menu backdrop, and the course selection driven on
// the machine.
#include "flow/course_selection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/palette.h"
#include "input/mouse.h"
#include "scores/score_file.h"
#include "scores/screen_driver.h"
#include "support/game_fixture.h"
#include "text/program_paths.h"
#include "text/text_screen.h"

namespace {

// Base for the index tests and, through CourseSelectionTest, for the screen tests. Each test
// writes its own index, map and score files, then calls the code under test, which finds them
// through program_directory. A name that was not put there counts as a missing file, and several
// cases rely on that.
class CourseIndexTest : public GameDriveTest {
 protected:
  void SetUp() override {
    GameDriveTest::SetUp();
    // program_file_path joins directory and name without adding anything, so the separator has to
    // be part of this string: "A:\" and "C0.SCR" give "A:\C0.SCR".
    std::strcpy(program_directory, "A:\\");
  }
  // Map files: a title line and one row.
  void put_map(const std::string& name, const std::string& title) {
    put_file(name, title + "\r\n" + std::string(40, ' ') + "\r\n");
  }
};

// index is the raw text of the index file, maps are the files that exist for the case, and
// expected lists the courses in index order. A name in index but not in maps is a missing file.
struct IndexCase {
  const char* name;
  std::string index;
  std::vector<std::pair<std::string, std::string>> maps;  // file, first line
  std::vector<std::pair<std::string, std::string>> expected;  // file name, title
};
// Test names say what a case is; gtest prints the case by it.
void PrintTo(const IndexCase& c, std::ostream* out) { *out << c.name; }

// Limits behind the less obvious cases: lines arrive in pieces of 79 characters, so after 79 X the
// next piece is exactly "B.MAP". A file name may have 14 characters. "ABCDEFGHIJKL" has only 12,
// but with ".SCR" it makes 16 and leaves no room for the terminator in 16 bytes. A line that
// starts with a control or high byte is cut to nothing and names no course. Literals are split
// after a hex escape where the next letter would otherwise be read as another hex digit.
const IndexCase IndexCases[] = {
    {"comments_and_empty_lines", ";courses\r\n\r\nA.MAP\r\n;B.MAP\r\n\r\nB.MAP\r\n",
     {{"A.MAP", "ALPHA"}, {"B.MAP", "BRAVO"}},
     {{"A.MAP", "ALPHA"}, {"B.MAP", "BRAVO"}}},
    {"control_characters_cut_the_line", "A.MAP\tthe first\r\n\x01\x02\r\n\tB.MAP\r\n",
     {{"A.MAP", "ALPHA"}, {"B.MAP", "BRAVO"}},
     {{"A.MAP", "ALPHA"}}},
    {"high_bytes_cut_the_line", "A.MAP\x82\xa0\r\n\x82\xa0" "B.MAP\r\n",
     {{"A.MAP", "ALPHA"}, {"B.MAP", "BRAVO"}},
     {{"A.MAP", "ALPHA"}}},
    {"missing_files_are_skipped", "GONE.MAP\r\nA.MAP\r\nLOST.MAP\r\n",
     {{"A.MAP", "ALPHA"}},
     {{"A.MAP", "ALPHA"}}},
    {"line_end_without_cr", "A.MAP\nB.MAP",
     {{"A.MAP", "ALPHA"}, {"B.MAP", "BRAVO"}},
     {{"A.MAP", "ALPHA"}, {"B.MAP", "BRAVO"}}},
    {"long_line_arrives_in_pieces", std::string(79, 'X') + "B.MAP\r\n",
     {{"B.MAP", "BRAVO"}},
     {{"B.MAP", "BRAVO"}}},
    {"title_cut_at_39", "A.MAP\r\n",
     {{"A.MAP", std::string(39, 'T') + "OVER"}},
     {{"A.MAP", std::string(39, 'T')}}},
    {"title_cut_at_high_byte", "A.MAP\r\n",
     {{"A.MAP", "SNOW\x90\xe1\x8e\x52"}},
     {{"A.MAP", "SNOW"}}},
    {"title_cut_at_tab", "A.MAP\r\n",
     {{"A.MAP", "SNOW\tFIELD"}},
     {{"A.MAP", "SNOW"}}},
    {"name_of_fourteen_fits", "ABCDEFGHIJK.MA\r\n",
     {{"ABCDEFGHIJK.MA", "LONG"}},
     {{"ABCDEFGHIJK.MA", "LONG"}}},
    {"name_of_fifteen_is_refused", "ABCDEFGHIJ.MAPS\r\nA.MAP\r\n",
     {{"ABCDEFGHIJ.MAPS", "LONG"}, {"A.MAP", "ALPHA"}},
     {{"A.MAP", "ALPHA"}}},
    {"score_name_that_would_not_fit_is_refused", "ABCDEFGHIJKL\r\nA.MAP\r\n",
     {{"ABCDEFGHIJKL", "LONG"}, {"A.MAP", "ALPHA"}},
     {{"A.MAP", "ALPHA"}}},
};

class IndexTest : public CourseIndexTest, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(IndexTest, ReadsTheCoursesItNames) {
  const IndexCase& c = GetParam();
  put_file("TALMORIX.PRF", c.index);
  for (const auto& [file, title] : c.maps) put_map(file, title);
  // One entry more than the loader may fill, so that list[count] below stays inside the array even
  // with a full list.
  CourseEntry list[MAX_COURSES + 1];
  std::memset(list, 0x7F, sizeof list);
  const int16_t count = load_course_index("TALMORIX.PRF", list, MAX_COURSES);
  // Fatal on purpose: the loop uses count to index c.expected, which a larger count would overrun.
  ASSERT_EQ(count, static_cast<int16_t>(c.expected.size()));
  for (int16_t i = 0; i < count; ++i) {
    EXPECT_STREQ(list[i].file_name, c.expected[i].first.c_str());
    EXPECT_STREQ(list[i].title, c.expected[i].second.c_str());
  }
  // The entry after the last course must still hold the fill byte: a refused or missing file
  // leaves no half-written entry behind.
  EXPECT_EQ(static_cast<uint8_t>(list[count].file_name[0]), 0x7F);
}

// gtest builds the test names from these strings, so each case name must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Index, IndexTest, ::testing::ValuesIn(IndexCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CourseIndexTest, MissingIndexGivesNoCourse) {
  CourseEntry list[MAX_COURSES];
  EXPECT_EQ(load_course_index("TALMORIX.PRF", list, MAX_COURSES), 0);
}

// A map of no bytes has no title line to read but still counts as a course. The 0x7F fill makes
// sure that the empty title was really written.
TEST_F(CourseIndexTest, EmptyMapFileHasTheEmptyTitle) {
  put_file("TALMORIX.PRF", "EMPTY.MAP\r\n");
  put_file("EMPTY.MAP", "");
  CourseEntry list[MAX_COURSES];
  std::memset(list, 0x7F, sizeof list);
  ASSERT_EQ(load_course_index("TALMORIX.PRF", list, MAX_COURSES), 1);
  EXPECT_STREQ(list[0].title, "");
}

TEST_F(CourseIndexTest, SeventeenthCourseIsNeverRead) {
  std::string index;
  for (int i = 0; i < 18; ++i) {
    const std::string name = std::string("C") + std::to_string(i) + ".MAP";
    put_map(name, std::string("COURSE ") + std::to_string(i));
    index += name + "\r\n";
    // Lines that give no course must not use up a place. If these three did, entry 15 would be
    // C12.MAP instead of C15.MAP.
    if (i == 3) index += ";not a course\r\nNOFILE.MAP\r\n\r\n";
  }
  put_file("TALMORIX.PRF", index);
  CourseEntry list[MAX_COURSES + 1];
  std::memset(list, 0x7F, sizeof list);
  ASSERT_EQ(load_course_index("TALMORIX.PRF", list, MAX_COURSES), 16);
  EXPECT_STREQ(list[15].file_name, "C15.MAP");
  EXPECT_STREQ(list[15].title, "COURSE 15");
  EXPECT_EQ(static_cast<uint8_t>(list[16].file_name[0]), 0x7F);
  // A smaller room stops earlier.
  EXPECT_EQ(load_course_index("TALMORIX.PRF", list, 3), 3);
}

struct Cut {
  std::string in, out;
};
// The cases sit on the edges of the kept range: 1Fh cuts, 7Eh and 7Fh stay, 80h and FFh cut. The
// last two are negative where char is signed, so they also catch a comparison that forgets the
// sign.
const Cut Cuts[] = {{"PLAIN TEXT~\x7f", "PLAIN TEXT~\x7f"}, {"AB\r\n", "AB"}, {"AB\tCD", "AB"},
                    {"\x1f" "AB", ""}, {"AB\x80" "CD", "AB"}, {"AB\xff", "AB"}, {"", ""}};

TEST(CutAtControl, EndsTheStringAtTheFirstControlOrHighByte) {
  for (const Cut& c : Cuts) {
    char buffer[32];
    std::strcpy(buffer, c.in.c_str());
    cut_at_control(buffer);
    EXPECT_EQ(std::string(buffer), c.out) << c.in;
  }
}

struct ScoreName {
  const char* map, *score;
};
// "A.B.C" tells the first dot from the last one. "ABCDEFGHIJK.SCR" is the longest result: 15
// characters and the terminator fill the 16-byte target exactly.
const ScoreName ScoreNames[] = {{"SLOPE.MAP", "SLOPE.SCR"}, {"SLOPE", "SLOPE.SCR"},
                                {".MAP", ".SCR"},          {"A.B.C", "A.SCR"},
                                {"", ".SCR"},              {"ABCDEFGHIJK.MA", "ABCDEFGHIJK.SCR"}};

TEST(MakeScoreFileName, TakesTheNameUpToTheFirstDot) {
  for (const ScoreName& s : ScoreNames) {
    char target[16];
    // With no zero byte in the target beforehand, the terminator has to come from the function.
    std::memset(target, 0x7F, sizeof target);
    EXPECT_EQ(make_score_file_name(s.map, target), target);
    EXPECT_STREQ(target, s.score) << s.map;
  }
}

// ---- the screen -----------------------------------------------------------------------

class CourseSelectionTest : public CourseIndexTest {
 protected:
  void SetUp() override {
    CourseIndexTest::SetUp();
    // Marks that show whether the screen wrote these names: going back must leave the map name and
    // title alone, while score_file_name follows the course shown.
    std::strcpy(selected_map_name, "UNSET");
    std::strcpy(selected_course_title, "UNSET");
    std::strcpy(score_file_name, "UNSET");
  }
  // Courses named C0.MAP... titled "COURSE n"; course n's score file has its best time n:00.00
  // under the name "OWNERn".
  void put_courses(int count) {
    std::string index;
    for (int i = 0; i < count; ++i) {
      const std::string stem = "C" + std::to_string(i);
      put_map(stem + ".MAP", "COURSE " + std::to_string(i));
      // Five blanks after "OWNERn" fill the ten-character name and leave one before the key.
      // Course 0 gets key 6000, which is 1:00.00, and course 1 gets 12000. From course 10 on the
      // key passes 65535 (66000), and parse_row turns such a line into the default row, so check
      // owners on the first ten courses only. The other nine rows are default ones, as the file
      // has a single line.
      put_file(stem + ".SCR", "OWNER" + std::to_string(i) + "     " +
                                  std::to_string(6000 * (i + 1)) + " 01/01/01\r\n");
      index += stem + ".MAP\r\n";
    }
    put_file("TALMORIX.PRF", index);
    courses = count;
  }
  void run() {
    if (courses > 0) {
      // Each course takes 40 steps of mouse travel, so three courses give a range of 0..119.
      // Seeing that maximum means the selection has set up its mouse range.
      driver.ready = [this] { return MouseState.x_max == courses * 40 - 1; };
    }
    status = run_screen(driver, [this] {
      result = run_course_selection();
      // Taken right after the selection returns, so that whatever run_screen does afterwards is
      // not counted in the timing checks.
      ended_at = machine_retraces();
    });
    // A fatal failure leaves run() but not the test that called it; the checks there still run and
    // then see the -2 that result started with.
    ASSERT_EQ(status, 0) << "the screen did not end";
  }
  ScreenDriver driver;
  int courses = 0;
  int status = -2;
  int16_t result = -2;
  uint64_t ended_at = 0;
};

// The course follows from dx / 40, rounded down: 45 gives course 1, 85 gives course 2, and 900 is
// held at 119, which is course 2 again. Result 0 means picked, 1 means gone back; with both
// buttons down the left one decides.
struct Way {
  const char* name;
  int dx;
  int how;  // 0 left, 1 right, 2 ESC, 3 both buttons
  int16_t result;
  int course;  // shown when the screen ends
};
// Test names say what a case is; gtest prints the case by it.
void PrintTo(const Way& c, std::ostream* out) { *out << c.name; }
const Way Ways[] = {
    {"left_picks", 0, 0, 0, 0},         {"left_picks_third", 85, 0, 0, 2},
    {"right_goes_back", 45, 1, 1, 1},   {"escape_goes_back", 85, 2, 1, 2},
    {"both_buttons_pick", 45, 3, 0, 1},
    {"far_right_stops_at_last", 900, 0, 0, 2},
};

class CourseWayTest : public CourseSelectionTest, public ::testing::WithParamInterface<Way> {};

TEST_P(CourseWayTest, EndsWithItsResultAndTheCourseShown) {
  const Way& w = GetParam();
  put_courses(3);
  driver.move(2, w.dx, 0);
  const uint64_t confirm = 10;
  driver.at(confirm, [&w] {
    if (w.how == 0 || w.how == 3) mouse_button(true, true);
    if (w.how == 1 || w.how == 3) mouse_button(false, true);
  });
  driver.at(confirm + 1, [&w] {
    if (w.how == 2) key_type(27);
  });
  // Both buttons are let go whatever the case pressed, four steps after the press.
  driver.at(confirm + 4, [] {
    mouse_button(true, false);
    mouse_button(false, false);
  });
  run();
  EXPECT_EQ(result, w.result);
  const std::string stem = "C" + std::to_string(w.course);
  // The score file name and the ranking belong to the course on show, so they are checked for
  // going back as well as for picking.
  EXPECT_STREQ(score_file_name, (stem + ".SCR").c_str());
  EXPECT_STREQ(rank_table[0].name, ("OWNER" + std::to_string(w.course) + "    ").c_str());
  if (w.result == 0) {
    EXPECT_STREQ(selected_map_name, (stem + ".MAP").c_str());
    EXPECT_STREQ(selected_course_title, ("COURSE " + std::to_string(w.course)).c_str());
    EXPECT_GE(ended_at - (driver.start + confirm), 38u + 16u);  // blink, then the fade
  } else {
    EXPECT_STREQ(selected_map_name, "UNSET");
    EXPECT_STREQ(selected_course_title, "UNSET");
    // The limit lies below the 38 retraces of the blink, so a way back that blinked first would
    // fail here.
    EXPECT_LT(ended_at - (driver.start + confirm), 30u);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, CourseWayTest, ::testing::ValuesIn(Ways),
                         [](const auto& info) { return std::string(info.param.name); });

// The index has a comment and a missing file, so no course is left. An unchanged palette
// generation shows that the palette was not written.
TEST_F(CourseSelectionTest, NoCourseReturnsAtOnceWithoutDrawing) {
  put_file("TALMORIX.PRF", ";nothing\r\nGONE.MAP\r\n");
  const uint32_t palette_writes = pc98().palette.generation;
  driver.limit = 50;
  run();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(pc98().palette.generation, palette_writes);
  EXPECT_LT(ended_at, 5u);
  EXPECT_EQ(text_at(23, 2, 17).find("SELECT"), std::string::npos);
}

TEST_F(CourseSelectionTest, ShowsCaptionsTitleAndRankingOfTheCourseUnderTheMouse) {
  put_courses(2);
  std::string caption, prompt, title0, title1, row0, row1;
  uint8_t caption_attr = 0, title_attr = 0, list_attr = 0;
  bool palette_ok = true;
  // The screen is sampled while it is up and compared after run(). The lambdas hold references to
  // these locals, so run() has to finish within this test.
  driver.at(2, [&] {
    caption = text_at(23, 2, 17);
    caption_attr = attribute_at(23, 2);
    prompt = text_at(13, 21, 28);
    title0 = text_at(32, 5, 8);
    title_attr = attribute_at(32, 5);
    row0 = text_at(5, 9, 33);
    list_attr = attribute_at(5, 7);
    for (int i = 0; i < 16; ++i) {
      palette_ok = palette_ok && pc98().palette.green[i] == RacePalette1[i].green &&
                   pc98().palette.red[i] == RacePalette1[i].red &&
                   pc98().palette.blue[i] == RacePalette1[i].blue;
    }
    // Two courses give 2 * 40 - 1. The vertical range is a single line, so the 7 in the move below
    // must leave y at 0.
    EXPECT_EQ(MouseState.x_max, 79);
    EXPECT_EQ(MouseState.y_max, 0);
  });
  driver.move(3, 40, 7);
  driver.at(6, [&] {
    title1 = text_at(32, 5, 8);
    row1 = text_at(5, 9, 33);
    EXPECT_EQ(MouseState.y, 0);
  });
  driver.key(8, 27);
  run();
  EXPECT_EQ(caption, "SELECT THE COURCE");
  EXPECT_EQ(caption_attr, ATTR_RED);
  EXPECT_EQ(prompt, "SELECT AND PUSH MOUSE BUTTON");
  EXPECT_EQ(title0, "COURSE 0");
  EXPECT_EQ(title_attr, ATTR_RED);
  EXPECT_EQ(title1, "COURSE 1");
  EXPECT_EQ(list_attr, ATTR_BLUE);
  // 33 characters: 4 for the rank, 10 for the name, 11 for the time with its blanks and 8 for the
  // date.
  EXPECT_EQ(row0, " 1l " "OWNER0    " "  1r00s00  " "01/01/01");
  EXPECT_EQ(row1, " 1l " "OWNER1    " "  2r00s00  " "01/01/01");
  EXPECT_TRUE(palette_ok);
}

TEST_F(CourseSelectionTest, ShorterTitleBlanksTheRestOfTheRow) {
  put_courses(2);
  // Replaces the map that put_courses wrote. "B" is one double-width glyph, so centred it starts
  // at column (80 - 2) / 2 = 39.
  put_map("C1.MAP", "B");
  std::string title;
  uint16_t old_start = 0, old_end = 0;
  driver.move(3, 40, 0);
  driver.at(6, [&] {
    title = text_at(39, 5, 1);
    // The raw cell words are compared because 0020h is the single-width space, which a leftover
    // half of a double-width glyph would not equal.
    old_start = pc98().text.cells[5 * 80 + 32];
    old_end = pc98().text.cells[5 * 80 + 47];
  });
  driver.key(8, 27);
  run();
  // "COURSE 0" covered columns 32..47; the console's blanks cover all of it before "B".
  EXPECT_EQ(title, "B");
  EXPECT_EQ(old_start, 0x0020);
  EXPECT_EQ(old_end, 0x0020);
}

TEST_F(CourseSelectionTest, ComingBackToACourseReadsItsScoreFileAgain) {
  put_courses(2);
  driver.move(3, 40, 0);
  driver.at(6, [this] {
    // Changed while course 1 is on show, so a ranking kept from the first visit would still say
    // OWNER0. Key 100 is 0:01.00.
    put_file("C0.SCR", "NEWCOMER     100 02/02/02\r\n");
  });
  driver.move(8, -40, 0);
  std::string row;
  driver.at(12, [&] { row = text_at(5, 9, 33); });
  driver.key(14, 27);
  run();
  EXPECT_EQ(row, " 1l " "NEWCOMER  " "  0r01s00  " "02/02/02");
  EXPECT_STREQ(rank_table[0].name, "NEWCOMER  ");
}

TEST_F(CourseSelectionTest, MissingScoreFileShowsTheDefaultRanking) {
  put_courses(1);
  std::filesystem::remove(root / "C0.SCR");
  std::string row;
  // Rank 1 stands in text row 9, so row 18 holds rank 10. The default key 39000 shows as 6:30.00.
  driver.at(2, [&] { row = text_at(5, 18, 33); });
  driver.press(4, true);
  run();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(row, "10o " "----------" "  6r30s00  " "00/00/00");
  // Showing and picking a course must not create its score file.
  EXPECT_FALSE(file_exists("C0.SCR"));
}

TEST_F(CourseSelectionTest, OneCourseIsAlwaysTheOneShown) {
  put_courses(1);
  driver.move(2, 300, 0);
  driver.at(5, [] { EXPECT_EQ(MouseState.x, 39); });
  driver.press(6, true);
  run();
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(selected_map_name, "C0.MAP");
}

TEST_F(CourseSelectionTest, SixteenCoursesSpanTheWholeRange) {
  put_courses(16);
  driver.move(2, 700, 0);
  driver.at(6, [] {
    EXPECT_EQ(MouseState.x_max, 639);
    // 16 * 40 steps cover 0..639, and 639 / 40 is 15, the last entry; a position of 640 would
    // already point past the list.
    EXPECT_EQ(MouseState.x, 639);
  });
  driver.press(8, true);
  run();
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(selected_map_name, "C15.MAP");
}

TEST_F(CourseSelectionTest, LeftPressBeforeAnyHighlightPicksTheCourseUnderTheMouse) {
  put_courses(3);
  // run() would put its own condition into ready, so this test calls run_screen itself.
  driver.ready = [] { return false; };
  status = run_screen(driver, [this] {
    // The press is tied to the moment the mouse range becomes 3 * 40 - 1, before a course has been
    // highlighted. The pick must still deliver the map name, the score file name and the ranking
    // of course 0.
    install_early_press([] { return MouseState.x_max == 119; });
    result = run_course_selection();
  });
  ASSERT_EQ(status, 0);
  // Without this check the test could pass without the early press ever having taken place.
  EXPECT_TRUE(early_press().done);
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(selected_map_name, "C0.MAP");
  EXPECT_STREQ(score_file_name, "C0.SCR");
  EXPECT_STREQ(rank_table[0].name, "OWNER0    ");
}

}  // namespace
