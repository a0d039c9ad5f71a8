// The ranking screen driven on the machine: the name entry on the grid, the file it writes,
// and the final wait.
#include "scores/ranking_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "input/mouse.h"
#include "scores/score_file.h"
#include "scores/screen_driver.h"
#include "support/game_fixture.h"
#include "text/program_paths.h"
#include "text/text_screen.h"

namespace {

// What the course selection hands the screen.
char course_title[40];
// Tests overwrite this with strcpy. Sixteen bytes leave room for an 8.3 name of twelve characters
// and its NUL, so a longer name needs a larger array.
char score_file[16];

// The commands carry on from the printable codes, so one formula places letters and commands
// alike. The grid has 4 rows of 19 cells for codes 32 to 107. END, 107, is cell 75, the last one,
// in row 3, column 18.
constexpr int RECALL = 103, LEFT = 104, RIGHT = 105, DELETE = 106, END = 107;

// Points at grid cells and clicks them, one cell every eight frames.
class GridHand {
 public:
  // The default start leaves two retraces after the driver is armed. Times count from that moment,
  // not from the machine's start.
  explicit GridHand(ScreenDriver& driver, uint64_t start = 2) : driver(driver), t(start) {}
  // A click takes eight frames: the move at t, the press at t + 2, the release at t + 5, and the
  // next move no earlier than t + 8. The gaps keep two clicks from merging into one held button.
  void click(int code, bool left = true) {
    point(code);
    driver.press(t + 2, left, 3);
    t += 8;
  }
  void type(const std::string& text) {
    for (char c : text) click(static_cast<unsigned char>(c));
  }
  // Leaves t as it is, so callers that use it directly must advance t themselves before the next
  // action.
  void point(int code) {
    const int n = code - 32;
    // Aims at the middle of a cell of ten by ten counts. 'A' is 65, so n is 33, which is column
    // 14, row 1, and the target is (145, 15).
    const int x = 10 * (n % 19) + 5, y = 10 * (n / 19) + 5;
    // The mouse reports relative counts, so the target is sent as a difference from the last one.
    // It comes out right as long as at_x and at_y match the real pointer; a test that moves the
    // mouse by another route has to update them.
    driver.move(t, x - at_x, y - at_y);
    at_x = x;
    at_y = y;
  }
  ScreenDriver& driver;
  // First frame not yet taken by the hand. Tests read it after the last click to schedule what
  // follows the name entry.
  uint64_t t;
  int at_x = 0, at_y = 0;
};

// Recognises the name entry by its mouse limits: 19 cells of ten counts give 0 to 189 and four
// rows give 0 to 39. As the driver's ready test, it makes retrace 0 of a script the first one at
// which these limits are set.
bool grid_up() { return MouseState.x_max == 189 && MouseState.y_max == 39; }

// Holds one driver and the results of one run. A test first schedules its input and its samples of
// the screen, then calls run, which plays them all; anything scheduled after run comes too late.
class RankingScreenTest : public GameDriveTest {
 protected:
  void SetUp() override {
    GameDriveTest::SetUp();
    std::strcpy(program_directory, "A:\\");
    std::strcpy(course_title, "DOWNHILL");
    std::strcpy(score_file, "SLOPE.SCR");
    // Fills rank_table before the screen starts. With no file there, the ten default rows of 39000
    // stand, so any time under 6:30.00 enters at first place.
    read_score_file(score_file);
    driver.ready = grid_up;
  }
  // The screen for one finished race; after the name entry, a key leaves the prompt.
  void run(int16_t minutes, int16_t seconds, int16_t hundredths) {
    finished = false;
    prompt_seen = false;
    // The status is 0 when the body returned by itself. The driver switches off a screen that
    // passes its retrace limit, and then finished stays false.
    status = run_screen(driver, [&] {
      run_ranking_screen(minutes, seconds, hundredths, course_title, score_file);
      finished = true;
    });
    // A failed ASSERT returns from run alone, so the calling test goes on with its own checks. The
    // message carries the driver's and the pointer's state to show where the screen stuck.
    ASSERT_EQ(status, 0) << "the screen did not end " << machine_retraces() << " armed " << driver.armed << " start " << driver.start << " x " << MouseState.x << "," << MouseState.y << " name " << rank_table[0].name << "|" << text_at(13,8,10);
  }
  // After the name entry: wait for the prompt, then strike a key.
  void leave_with_key(uint64_t from) {
    // Looks for the prompt at each of 200 retraces, because the one at which it appears is not
    // fixed. prompt_seen lets the first look that finds it strike the key and makes the later ones
    // do nothing. Call it before run.
    for (uint64_t t = from; t < from + 200; ++t) {
      driver.at(t, [this] {
        if (!prompt_seen && text_at(15, 20, 26) == "PUSH MOUSE BUTTON TO TITLE") {
          prompt_seen = true;
          key_type(' ');
        }
      });
    }
  }
  ScreenDriver driver;
  // Starts at a value other than the 0 of a normal end, so a run that did not happen cannot pass
  // for a success.
  int status = -2;
  bool finished = false;
  bool prompt_seen = false;
};

// One name entry: what was remembered before it, the cells clicked, and the ten-character name
// that both the table and last_name must hold afterwards.
struct Spelling {
  const char* name;
  const char* last;               // last_name before the entry
  std::vector<int> codes;         // cells clicked; END is added
  const char* result;
};
// Test names say what a case is; gtest prints the case by it.
void PrintTo(const Spelling& c, std::ostream* out) { *out << c.name; }

std::vector<int> text_codes(const std::string& s) {
  std::vector<int> codes;
  for (char c : s) codes.push_back(static_cast<unsigned char>(c));
  return codes;
}
// Lets the table below join letters and command codes in one expression. The left side is taken by
// value, so it can be extended and returned.
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The cursor stays within places 0 to 9. After ten letters it rests on the tenth, so K replaces J
// in eleven_letters. DELETE steps back and blanks: ABC leaves the cursor at 3 and C goes; at place
// 0 it blanks in place, so AB becomes " B". RECALL replaces the whole name but not the cursor:
// after XY it stands at 2, and Q turns HELLO into HEQLO.
const Spelling Spellings[] = {
    {"end_at_once", "          ", {}, "          "},
    {"three_letters", "          ", text_codes("ABC"), "ABC       "},
    {"grid_signs", "          ", text_codes("$9?Z_f"), "$9?Z_f    "},
    {"eleven_letters", "          ", text_codes("ABCDEFGHIJK"), "ABCDEFGHIK"},
    {"delete_last", "          ", text_codes("ABC") + std::vector<int>{DELETE}, "AB        "},
    {"delete_at_first_place", "          ",
     text_codes("AB") + std::vector<int>{LEFT, LEFT, LEFT, DELETE}, " B        "},
    {"left_then_overwrite", "          ", text_codes("AB") + std::vector<int>{LEFT} +
     text_codes("X"), "AX        "},
    {"right_stops_at_tenth", "          ", std::vector<int>(12, RIGHT) + text_codes("Z"),
     "         Z"},
    {"recall_before_any_entry", "          ", text_codes("AB") + std::vector<int>{RECALL} +
     text_codes("C"), "  C       "},
    {"recall_after_an_entry", "HELLO     ", text_codes("X") + std::vector<int>{RECALL},
     "HELLO     "},
    {"recall_keeps_the_cursor", "HELLO     ", text_codes("XY") + std::vector<int>{RECALL} +
     text_codes("Q"), "HEQLO     "},
};

class SpellingTest : public RankingScreenTest, public ::testing::WithParamInterface<Spelling> {};

TEST_P(SpellingTest, GridCommandsMakeTheName) {
  const Spelling& s = GetParam();
  // Eleven bytes are the ten characters and the NUL.
  std::memcpy(last_name, s.last, 11);
  GridHand hand(driver);
  for (int code : s.codes) hand.click(code);
  hand.click(END);
  leave_with_key(hand.t);
  // 1:02.03 gives the key 6000 + 200 + 3 = 6203, which beats the default 39000, so the entry is
  // row 0.
  run(1, 2, 3);
  EXPECT_STREQ(rank_table[0].name, s.result);
  EXPECT_STREQ(last_name, s.result);
  const std::string file = file_bytes("SLOPE.SCR");
  // A full line is 27 bytes: name 10, blank, key 5, blank, date 8, CR LF. The key 6203 is padded
  // to five, hence two blanks after the name.
  EXPECT_EQ(file.substr(0, 27), std::string(s.result) + "  6203 01/01/00\r\n");
}

INSTANTIATE_TEST_SUITE_P(Names, SpellingTest, ::testing::ValuesIn(Spellings),
                         [](const auto& info) { return std::string(info.param.name); });

// last_name lives outside the table, so it has to outlast both the end of a screen and the loading
// of another course's ranking.
TEST_F(RankingScreenTest, RecallBringsBackTheNameOfTheLastEntryOnAnotherCourse) {
  GridHand first(driver);
  first.type("HELLO");
  first.click(END);
  leave_with_key(first.t);
  run(1, 0, 0);
  ASSERT_STREQ(last_name, "HELLO     ");

  std::strcpy(score_file, "OTHER.SCR");
  read_score_file(score_file);
  // A fresh driver is needed, since the first one is already armed and its start belongs to the
  // earlier run.
  ScreenDriver second;
  second.ready = grid_up;
  GridHand hand(second);
  hand.click(RECALL);
  hand.click(END);
  // Keys are struck blindly every fourth retrace after the entry, so one of them falls into the
  // final wait without looking for the prompt.
  for (uint64_t t = hand.t; t < hand.t + 200; t += 4) second.key(t, ' ');
  ASSERT_EQ(run_screen(second, [] { run_ranking_screen(2, 0, 0, course_title, score_file); }), 0);
  EXPECT_STREQ(rank_table[0].name, "HELLO     ");
  EXPECT_EQ(file_bytes("OTHER.SCR").substr(0, 10), "HELLO     ");
}

// Trace: A is pressed at 4 and held until 32 while the pointer goes to B at 12, which must add no
// letter. Both buttons go down on C at 40 and must give one C, not two.
TEST_F(RankingScreenTest, HeldButtonActsOnceAndMovingWhileHeldOnlyMovesTheCursor) {
  GridHand hand(driver);
  hand.point('A');
  driver.hold(hand.t + 2, true);
  hand.t += 10;
  hand.point('B');  // still held
  driver.at(hand.t + 20, [] { mouse_button(true, false); });
  hand.t += 26;
  hand.point('C');
  driver.hold(hand.t + 2, true);
  // Actions with the same retrace run in the order they were added, so left and right go down
  // within one retrace.
  driver.hold(hand.t + 2, false);  // both buttons together
  driver.at(hand.t + 10, [] {
    mouse_button(true, false);
    mouse_button(false, false);
  });
  hand.t += 16;
  hand.click(END);
  leave_with_key(hand.t);
  run(1, 0, 0);
  EXPECT_STREQ(rank_table[0].name, "AC        ");
}

// Samples the screen at retraces 2, 6 and 46: the grid as first shown, after one move, and after
// the entry was taken down. Samples are stored and compared after the run.
TEST_F(RankingScreenTest, GridAndHighlightsShowWhileTheNameIsEntered) {
  std::string rows[4];
  uint8_t first_cell = 0, name_mark = 0, moved_cell = 0, old_cell = 0;
  int field_colour = -1, grid_colour = -1, beside_colour = -1;
  driver.at(2, [&] {
    for (int r = 0; r < 4; ++r) rows[r] = text_at(21, 19 + r, 19);
    first_cell = attribute_at(21, 19);
    name_mark = attribute_at(13, 8);
    // Two opposite corners are packed into one number, so 1313 means colour 13 at both. The field
    // is ten double-width glyphs from column 13, row 8: x from 13 * 8 = 104 to 263, y from 64 to
    // 71.
    field_colour = pixel_colour(104, 64) * 100 + pixel_colour(263, 71);
    grid_colour = pixel_colour(168, 152) * 100 + pixel_colour(471, 183);
    // One pixel outside the left edge of the field and the right edge of the grid, to catch an
    // area drawn too wide.
    beside_colour = pixel_colour(103, 64) * 100 + pixel_colour(472, 152);
  });
  driver.move(3, 35, 15);  // cell (3, 1)
  driver.at(6, [&] {
    // Each grid cell is two text columns wide, so cell (3, 1) lies at column 21 + 2 * 3, row 19 +
    // 1.
    moved_cell = attribute_at(21 + 6, 20);
    old_cell = attribute_at(21, 19);
  });
  GridHand hand(driver, 8);
  // The pointer was moved to (35, 15) without the hand, which has to be told or its next
  // difference would miss the cell.
  hand.at_x = 35;
  hand.at_y = 15;
  hand.click(END);
  std::string after_rows[4];
  int after_field = -1, after_grid = -1;
  std::string prompt;
  driver.at(hand.t + 30, [&] {
    for (int r = 0; r < 4; ++r) after_rows[r] = text_at(21, 19 + r, 19);
    after_field = pixel_colour(104, 64);
    after_grid = pixel_colour(168, 152) * 100 + pixel_colour(471, 180);
    prompt = text_at(15, 20, 26);
    key_type(27);
  });
  run(0, 30, 0);
  EXPECT_EQ(rows[0], " !\"#$%&'()*+,-./012");
  EXPECT_EQ(rows[1], "3456789:;<=>?@ABCDE");
  EXPECT_EQ(rows[2], "FGHIJKLMNOPQRSTUVWX");
  EXPECT_EQ(rows[3], "YZ[\\]^_`abcdefghijk");
  EXPECT_EQ(first_cell, ATTR_RED_REVERSE);
  EXPECT_EQ(name_mark, ATTR_RED_REVERSE);
  EXPECT_EQ(moved_cell, ATTR_RED_REVERSE);
  EXPECT_EQ(old_cell, ATTR_BLUE);
  EXPECT_EQ(field_colour, 1313);
  EXPECT_EQ(grid_colour, 1313);
  EXPECT_EQ(beside_colour, 507);  // the backdrop's bands beside the areas
  // Taken down: blanks over the grid, the backdrop back under the field and the grid, the
  // prompt over grid row 20.
  EXPECT_EQ(after_rows[0], std::string(19, ' '));
  EXPECT_EQ(after_rows[3], std::string(19, ' '));
  EXPECT_EQ(after_field, 5);
  EXPECT_EQ(after_grid, 707);
  EXPECT_EQ(prompt, "PUSH MOUSE BUTTON TO TITLE");
}

// Nine of the ten times beat 1850, so the entry goes to the last place, which is screen row 8 + 9,
// and RACER9 with 1900 drops out.
TEST_F(RankingScreenTest, TenthPlaceIsEditedOnRowSeventeen) {
  std::string file;
  // Six characters and five blanks fill the name's ten places and the separator; the key follows
  // without padding, which the reader accepts.
  for (int i = 0; i < 10; ++i) file += "RACER" + std::to_string(i) + "     " +
                                        std::to_string(1000 + i * 100) + " 01/01/01\r\n";
  put_file("SLOPE.SCR", file);
  read_score_file("SLOPE.SCR");
  uint8_t mark = 0;
  int field = -1;
  driver.at(2, [&] {
    mark = attribute_at(13, 17);
    field = pixel_colour(104, 136) * 100 + pixel_colour(263, 143);
  });
  GridHand hand(driver, 4);
  hand.type("Q");
  hand.click(END);
  leave_with_key(hand.t);
  run(0, 18, 50);  // 1850: after 1800, before 1900
  EXPECT_EQ(mark, ATTR_RED_REVERSE);
  EXPECT_EQ(field, 1313);
  EXPECT_STREQ(rank_table[9].name, "Q         ");
  EXPECT_EQ(rank_table[9].time_key, 1850);
  EXPECT_STREQ(rank_table[8].name, "RACER8    ");
}

// 6:30.00 has the key 39000, a tie with every default row, and a tie with the tenth does not
// enter.
TEST_F(RankingScreenTest, TimeThatDoesNotEnterSkipsTheEntryAndTheFile) {
  // The grid does not come up in this run, so waiting for grid_up would leave the driver unarmed
  // and the final wait without a key.
  driver.ready = [] { return true; };
  leave_with_key(1);
  std::string first_row;
  bool grid_seen = false;
  for (uint64_t t = 1; t < 100; ++t) {
    driver.at(t, [&] { grid_seen = grid_seen || grid_up(); });
  }
  driver.at(1, [&] { first_row = text_at(5, 8, 33); });
  run(6, 30, 0);
  EXPECT_TRUE(prompt_seen);
  EXPECT_FALSE(grid_seen);
  EXPECT_FALSE(file_exists("SLOPE.SCR"));
  // The literals are split by column: place 4, name 10, time 11 and date 8 glyphs, 33 in all.
  EXPECT_EQ(first_row, " 1l " "----------" "  6r30s00  " "00/00/00");
}

TEST_F(RankingScreenTest, NewFirstPlaceShowsOnRowEightWithTheOldRowsBelow) {
  std::string title, heading, first_row, second_row;
  driver.at(1, [&] {
    title = text_at(32, 4, 8);
    heading = text_at(21, 2, 20);
    first_row = text_at(5, 8, 33);
    second_row = text_at(5, 9, 33);
  });
  GridHand hand(driver, 4);
  hand.click(END);
  leave_with_key(hand.t);
  run(2, 0, 5);
  EXPECT_EQ(heading, "SCORE RANKING TOP 10");
  EXPECT_EQ(title, "DOWNHILL");
  EXPECT_EQ(first_row, " 1l " "          " "  2r00s05  " "01/01/00");
  EXPECT_EQ(second_row, " 2m " "----------" "  6r30s00  " "00/00/00");
}

// The final wait: each way out, after a button held from the name entry was let go.
struct Leave {
  const char* name;
  int how;  // 0 left, 1 right, 2 ESC, 3 another key
};
// Test names say what a case is; gtest prints the case by it.
void PrintTo(const Leave& c, std::ostream* out) { *out << c.name; }
const Leave Leaves[] = {{"left", 0}, {"right", 1}, {"escape", 2}, {"letter", 3}};

class LeaveTest : public RankingScreenTest, public ::testing::WithParamInterface<Leave> {};

// The END click is held from retrace 4 to 42, and the way out under test comes at 62. Sampling
// finished at 41 and 61 shows that neither the held button nor its release ends the wait.
TEST_P(LeaveTest, AnyButtonOrKeyLeavesOnceTheHeldButtonIsReleased) {
  GridHand hand(driver);
  hand.point(END);
  driver.hold(hand.t + 2, true);  // held through the end of the name entry
  const uint64_t release = hand.t + 40;
  bool ended_while_held = false;
  driver.at(release - 1, [&] { ended_while_held = finished; });
  driver.at(release, [] { mouse_button(true, false); });
  const uint64_t leave = release + 20;
  bool ended_before_leave = false;
  driver.at(leave - 1, [&] { ended_before_leave = finished; });
  const int how = GetParam().how;
  driver.at(leave, [how] {
    if (how <= 1) mouse_button(how == 0, true);
    if (how == 2) key_type(27);
    if (how == 3) key_type('A');
  });
  uint64_t ended = 0;
  // Calls run_screen directly because it needs the retrace at which the screen returned. That
  // count runs from the machine's start, so driver.start is added to the script's time before
  // comparing.
  status = run_screen(driver, [&] {
    run_ranking_screen(0, 40, 0, course_title, score_file);
    ended = machine_retraces();
    finished = true;
  });
  ASSERT_EQ(status, 0);
  EXPECT_FALSE(ended_while_held);
  EXPECT_FALSE(ended_before_leave);
  EXPECT_GT(ended, driver.start + leave);
  EXPECT_TRUE(file_exists("SLOPE.SCR"));
}

INSTANTIATE_TEST_SUITE_P(Ways, LeaveTest, ::testing::ValuesIn(Leaves),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
