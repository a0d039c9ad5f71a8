// The course map check: the line and column of each fault, and whether a skier gets through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packer/course_check.h"

namespace {

using packer::MapFault;

const std::string Open = "A                                      C";  // walls at both sides

std::string map_of(const std::string& title, const std::vector<std::string>& rows,
                   const char* end = "\n") {
  std::string text = title + end;
  for (const std::string& row : rows) text += row + end;
  return text;
}

std::vector<std::string> open_rows(int count) { return std::vector<std::string>(count, Open); }

// The row with `text` written over the open row from `column` (1-based) on.
std::string with(const std::string& row, int column, const std::string& text) {
  std::string out = row;
  out.replace(static_cast<size_t>(column - 1), text.size(), text);
  return out;
}

TEST(CourseCheck, ASoundMapHasNoFaultWithEitherLineEnd) {
  const std::vector<std::string> rows = open_rows(12);
  EXPECT_EQ(packer::check_course_map(map_of("EASY RUN", rows)), std::vector<MapFault>{});
  EXPECT_EQ(packer::check_course_map(map_of("EASY RUN", rows, "\r\n")), std::vector<MapFault>{});
  EXPECT_EQ(packer::check_course_map(map_of("EASY RUN", rows) + "\x1A" + "garbage after the end"),
            std::vector<MapFault>{});
}

struct BrokenMap {
  const char* name;
  std::string text;
  int line, column;  // of the first fault
};

std::vector<BrokenMap> broken_maps() {
  std::vector<std::string> rows = open_rows(20);
  auto changed = [&](int index, const std::string& row) {
    std::vector<std::string> r = rows;
    r[static_cast<size_t>(index)] = row;
    return r;
  };
  // Barriers that leave one gap, at x 320..368: low walls reaching left from x 64..320 and
  // reaching right from x 368..560.
  const std::string barrier_left = with(Open, 5, "E   E   E   E   E");
  const std::string gap_row = with(barrier_left, 24, "G   G   G   G");
  // On the next row the only gap is far to the right: no skier swings that far.
  const std::string far_gap = with(Open, 5, "E   E   E   E   E   E   E   E");
  std::vector<std::string> jump = rows;
  jump[6] = gap_row;
  jump[7] = far_gap;
  // 'B' at x 336 reaches left into the gap on rows of even index and leaves 32 units of it;
  // on odd ones it takes the figure of 'C', reaching right, and leaves 16.
  const std::string b_row = with(gap_row, 22, "B");
  std::vector<std::string> b_odd = rows;
  b_odd[7] = b_row;
  std::vector<std::string> crowded = rows;
  for (int r = 1; r < 14; ++r) crowded[static_cast<size_t>(r)] = with(Open, 3, "Q Q Q Q Q Q");
  return {
      {"empty_file", "", 1, 0},
      {"empty_title", map_of("", rows), 1, 0},
      {"lower_case_title", map_of("Easy", rows), 1, 2},
      {"title_of_40_characters", map_of(std::string(40, 'X'), rows), 1, 40},
      {"title_with_a_trailing_blank", map_of("EASY ", rows), 1, 0},
      {"row_of_39_columns", map_of("EASY", changed(3, Open.substr(0, 39))), 5, 40},
      {"row_of_41_columns", map_of("EASY", changed(3, Open + " ")), 5, 41},
      {"empty_line_among_rows", map_of("EASY", changed(9, "")), 11, 1},
      {"lower_case_letter", map_of("EASY", changed(2, with(Open, 7, "q"))), 4, 7},
      {"letter_after_u", map_of("EASY", changed(2, with(Open, 12, "V"))), 4, 12},
      {"tab", map_of("EASY", changed(2, with(Open, 30, "\t"))), 4, 30},
      {"eleven_rows", map_of("EASY", open_rows(11)), 12, 0},
      {"rows_beyond_2000", map_of("EASY", open_rows(2001)), 2002, 0},
      {"barrier_across_the_course", map_of("EASY", changed(5, "A" + std::string(38, 'E') + "C")),
       7, 0},
      {"gap_out_of_reach", map_of("EASY", jump), 9, 0},
      {"b_on_an_odd_row_closes_the_gap", map_of("EASY", b_odd), 9, 0},
      {"too_many_objects_at_once", map_of("EASY", crowded), 15, 0},
  };
}

class CourseCheckFault : public ::testing::TestWithParam<BrokenMap> {};

TEST_P(CourseCheckFault, NamesTheLineAndColumn) {
  const std::vector<MapFault> faults = packer::check_course_map(GetParam().text);
  ASSERT_FALSE(faults.empty());
  EXPECT_EQ(faults[0].line, GetParam().line) << faults[0].message;
  EXPECT_EQ(faults[0].column, GetParam().column) << faults[0].message;
}

INSTANTIATE_TEST_SUITE_P(Maps, CourseCheckFault, ::testing::ValuesIn(broken_maps()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CourseCheck, EveryFaultOfAMapIsReported) {
  std::vector<std::string> rows = open_rows(14);
  rows[1] = with(Open, 3, "x");
  rows[4] = with(Open, 8, "1");
  rows[9] = Open.substr(0, 30);
  const std::vector<MapFault> faults = packer::check_course_map(map_of("SLOPE", rows));
  ASSERT_EQ(faults.size(), 3u);
  EXPECT_EQ(faults[0], (MapFault{3, 3, faults[0].message}));
  EXPECT_EQ(faults[1], (MapFault{6, 8, faults[1].message}));
  EXPECT_EQ(faults[2], (MapFault{11, 31, faults[2].message}));
}

TEST(CourseCheck, AGapWithinReachAndTheSameLetterOnAnEvenRowPass) {
  std::vector<std::string> rows = open_rows(20);
  const std::string gap_row = with(with(Open, 5, "E   E   E   E   E"), 24, "G   G   G   G");
  rows[6] = gap_row;
  rows[8] = with(gap_row, 22, "B");
  EXPECT_EQ(packer::check_course_map(map_of("EASY", rows)), std::vector<MapFault>{});
}

TEST(CourseIndex, NamesMissingMapsAndOverlongNames) {
  const std::string index =
      "; the index\n"
      "ONE.MAP\n"
      "\n"
      "MISSING.MAP\n"
      "AVERYLONGNAME.MAP\n"
      "TWO.MAP\n";
  auto exists = [](const std::string& name) { return name == "ONE.MAP" || name == "TWO.MAP"; };
  const std::vector<MapFault> faults = packer::check_course_index(index, exists);
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0].line, 4);
  EXPECT_EQ(faults[1].line, 5);
  EXPECT_FALSE(packer::check_course_index(std::string("; nothing\n"), exists).empty());
}

TEST(DosText, LinesEndInCarriageReturnAndLineFeed) {
  EXPECT_EQ(packer::to_dos_text("TITLE\nROW\r\nLAST"), "TITLE\r\nROW\r\nLAST\r\n");
}

}  // namespace

namespace {

// The second of a pair is kept to even rows; on an odd row the race draws the next kind's
// figure there, and the checker names the cell whatever else it finds.
TEST(CourseCheck, ASecondOfAPairOnAnOddRowBreaksThePair) {
  std::vector<std::string> rows = open_rows(14);
  rows[2] = with(Open, 10, "B");  // even: its own figure
  rows[3] = with(Open, 10, "D");  // odd: shows E's
  rows[5] = with(Open, 12, "P");  // odd: the last pair's, shows the tree
  rows[7] = with(Open, 14, "O");  // a first: changes colour, as it should
  const std::vector<MapFault> faults = packer::check_course_map(map_of("PAIRS", rows));
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0].line, 5);
  EXPECT_EQ(faults[0].column, 10);
  EXPECT_EQ(faults[0].message,
            "'D' on an odd row breaks its pair: the race draws 'E''s figure here; use 'C', which "
            "changes colour");
  EXPECT_EQ(faults[1].line, 7);
  EXPECT_EQ(faults[1].column, 12);
  EXPECT_NE(faults[1].message.find("'Q''s figure"), std::string::npos);
  EXPECT_EQ(packer::map_row_of_line(faults[0].line), 3);
  EXPECT_EQ(packer::fault_text("X.MAP", faults[0]).substr(0, 12), "X.MAP:5:10: ");
  EXPECT_EQ(packer::fault_text("X.MAP", {14, 0, "no gap"}), "X.MAP:14: no gap");
}

}  // namespace
