// Damaged data files of every kind, each in a whole run of the program on an otherwise
// sound game directory: what the player gets for each. (Files the program cannot read for
// want of permission are scenarios of their own, run as an unprivileged user.)
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "flow/course_selection.h"
#include "host/picture/screen_text.h"
#include "input/mouse.h"
#include "race/course_map.h"
#include "scenarios/game_run.h"
#include "scores/score_file.h"

namespace fs = std::filesystem;

namespace {

// The line end belongs to the message, because the checks compare the program's whole output with
// it.
const std::string FONT_MESSAGE = "フォントファイルが変です\n";
const std::string CHARACTER_MESSAGE = "キャラクタファイルが変です\n";
const std::string MAP_MESSAGE = "マップデータが変です\n";

// ---- the files ----------------------------------------------------------------------------

std::string word(int16_t value) {
  // Low byte first: 256 becomes 00 01, and -32768 becomes 00 80.
  return std::string{char(value & 0xFF), char((value >> 8) & 0xFF)};
}

// Builds a header of 32 bytes: 5 of magic, the colour byte, 2 zeros, four words and 16 zeros. The
// colour byte is 0 for one bit a dot, 1 for two bits and 3 for 16 colours. Exactly five bytes are
// taken from magic, so a shorter text must not be passed.
std::string bfnt_header(uint8_t colour, int16_t width, int16_t height, int16_t first,
                        int16_t last, const char* magic = "BFNT\x1a") {
  std::string header(magic, 5);
  header += char(colour);
  header += std::string(2, '\0') + word(width) + word(height) + word(first) + word(last);
  header += std::string(16, '\0');
  return header;
}

// Gives the same bytes on every run, starting 07, 8A, 0D. As 131 is odd, each byte value comes up
// once in every 256 bytes, so the data holds line ends, zeros and control bytes too.
std::string pattern(size_t bytes) {
  std::string data(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) data[i] = char(i * 131 + 7);
  return data;
}

// A glyph of 16 x 16 dots at one bit a dot is 32 bytes, so 256 glyphs make 8192 bytes after the
// header, numbered 0 to 255.
std::string font(int16_t glyphs) { return bfnt_header(0, 16, 16, 0, int16_t(glyphs - 1)) + pattern(size_t(glyphs) * 32); }

// An image of 64 x 16 dots at four bits a dot is 512 bytes, so 48 images make 24576 bytes after
// the header.
std::string characters(int16_t images) {
  return bfnt_header(3, 64, 16, 0, int16_t(images - 1)) + pattern(size_t(images) * 512);
}

std::string repeat(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

// A course map of `rows` sound rows: walls at the edges, nothing between.
std::string map_rows(int rows) { return repeat("A" + std::string(38, ' ') + "C\r\n", rows); }

// A row is 27 bytes: ten of name, a blank, five of key, a blank, eight of date and the line end.
// The key counts hundredths of a second: 39000 is 6 minutes 30.
std::string score_defaults(int rows) { return repeat("---------- 39000 00/00/00\r\n", rows); }

// ---- what a case does to the game directory, and what the player does ----------------------

using Damage = void (*)(const fs::path& game);

void put(const fs::path& game, const char* name, const std::string& bytes) { write_file(game / name, bytes); }

// How far the script takes the program before the check looks at it. A check reads the state at
// the script's end, so it has to be paired with the stop it expects.
enum class Play {
  start_up,   // start-up only: the run is at the title, or has ended
  selection,  // START: the course selection, with the first course shown
  race,       // START and the first course: into the race
  full,       // a race on the first course to its ranking, the name ended at once, the title
};

// The last three scripts begin with the same steps, so a race is reached by way of the selection.
// The waits must be long enough for the screen before to be ready, or a click goes to the wrong
// one.
const char* script_for(Play play) {
  switch (play) {
    case Play::start_up: return "wait 300\n";
    case Play::selection: return "wait 60\nclick left\nwait 150\n";
    case Play::race: return "wait 60\nclick left\nwait 150\nclick left\nwait 400\n";
    case Play::full:
      // The race is left unsteered for its whole length. The pointer then goes to 185, 35 and
      // clicks without picking a letter, which is why score_rewritten expects a name of ten
      // blanks.
      return "wait 60\nclick left\nwait 150\nclick left\nwait 2600\nmove 185 35\nwait 5\n"
             "click left\nwait 20\nclick left\nwait 150\n";
  }
  // Reached only by a value outside the enumeration; it gives the function a result on every path.
  return "";
}

// ---- what the player sees ------------------------------------------------------------------

std::string screen_line(int row) {
  // Rows count from 0 at the top, so row + 1 lines are read and the last one is kept.
  std::istringstream lines(screen_text());
  std::string line;
  for (int r = 0; r <= row && std::getline(lines, line); ++r) {}
  // Leading blanks are dropped so that a check need not know the column a text starts in; blanks
  // at the end stay. A line of nothing but blanks gives an empty text.
  size_t start = line.find_first_not_of(' ');
  return start == std::string::npos ? "" : line.substr(start);
}

// The screens are told apart by the limits each sets for the mouse. The title also needs its START
// line, so a screen that merely shares the limit does not pass.
bool at_title() { return MouseState.y_max == 79 && screen_line(14) == "START"; }
// A race too has x_max above 39, so x_min is what separates the two: 0 here, -40 in a race.
bool in_selection() { return MouseState.y_max == 0 && MouseState.x_min == 0 && MouseState.x_max >= 39; }
// The selection gives the mouse 40 counts a course: x_max 39 is one course, 239 is six and 639 is
// sixteen. Meaningful only while in_selection holds.
int courses_listed() { return (MouseState.x_max + 1) / 40; }
bool in_race() { return MouseState.x_min == -40 && MouseState.x_max == 40; }

// Compares the key and also the minutes and seconds derived from it, 39000 being 6:30, so a row
// with only one of them mended does not count as a default.
bool default_row(const RankEntry& row) {
  return std::strcmp(row.name, "----------") == 0 && row.time_key == 39000 && row.minutes == 6 &&
         row.seconds == 30 && std::strcmp(row.date, "00/00/00") == 0;
}

// Counts through to the last of the ten rows without stopping at a difference. A result of 10 -
// first therefore means that each row from first on is a default.
int default_rows_from(int first) {
  int count = 0;
  for (int i = first; i < 10; ++i) count += default_row(rank_table[i]);
  return count;
}

using Check = void (*)(const GameRun& run, const fs::path& game);

// A bad font ends the program itself, with status 1 and the message as its entire output.
void refused_font(const GameRun& run, const fs::path&) {
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, FONT_MESSAGE);
}

void refused_characters(const GameRun& run, const fs::path&) {
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, CHARACTER_MESSAGE);
}

// MACHINE_OFF is the status of a run that went on until its script was done, as opposed to the 1
// of a refused file.
void started(const GameRun& run, const fs::path&) {
  EXPECT_EQ(run.status, MACHINE_OFF);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(at_title());
}

// The script has clicked START and waited by now, so standing at the title means that START led
// back there.
void no_course(const GameRun& run, const fs::path&) {
  EXPECT_EQ(run.status, MACHINE_OFF);
  EXPECT_TRUE(at_title()) << screen_text();
}

// Count and Title are template arguments because a Check is a plain function pointer and can carry
// no data of its own. A string literal cannot be such an argument, hence the named title arrays
// further down.
template <int Count, const char* Title>
void lists(const GameRun& run, const fs::path&) {
  EXPECT_EQ(run.status, MACHINE_OFF);
  // Has to hold before the count is taken, as on another screen the mouse limits say nothing about
  // courses.
  ASSERT_TRUE(in_selection()) << screen_text();
  EXPECT_EQ(courses_listed(), Count);
  // Row 5 shows the first course of the list, so this also tells which of the index lines was
  // taken first.
  EXPECT_EQ(screen_line(5), Title);
}

// The run takes place in this process, so the store still holds the course after the script ends.
// The empty error output rules out that the map message came up on the way.
template <int Rows>
void races_with_rows(const GameRun& run, const fs::path&) {
  EXPECT_EQ(run.status, MACHINE_OFF);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(in_race());
  EXPECT_EQ(CourseStore.row_count, Rows);
}

// Unlike a bad font, a bad map does not end the program: the message goes to the error output and
// to row 1 of the title, and the run goes on.
void refused_map(const GameRun& run, const fs::path&) {
  EXPECT_EQ(run.status, MACHINE_OFF);
  EXPECT_EQ(run.err, MAP_MESSAGE);
  EXPECT_TRUE(at_title());
  EXPECT_EQ(screen_line(1), "マップデータが変です");
}

// After a full race on the first course: a sound score file holding the new time.
void score_rewritten(const GameRun& run, const fs::path& game) {
  EXPECT_EQ(run.status, MACHINE_OFF);
  EXPECT_TRUE(at_title());
  std::string bytes = read_file(game / "BUNNY.SCR");
  // Checks the form and the order of the whole file; the next line then pins down the new row
  // itself.
  EXPECT_EQ(score_file_fault(bytes), "") << bytes;
  // 27 bytes are one row: ten blanks of name, one between, the key " 1708" and the date. 1708 is
  // 17.08 seconds, ahead of the defaults' 39000. The expectation depends on the length of the
  // first course and on the date the run is given, so a change to either has to be made here too.
  EXPECT_EQ(bytes.substr(0, 27), std::string(12, ' ') + "1708 12/24/26\r\n");
}

// ---- the table -----------------------------------------------------------------------------

const char BUNNY_TITLE[] = "BUNNY HILL";
const char MEADOW_TITLE[] = "PINE MEADOW";
const char SNOW_TITLE[] = "SNOW";
// Exactly 39 characters, the longest title shown. Its case writes seven more behind it, which must
// not appear.
const char LONG_TITLE[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABC";
const char NO_TITLE[] = "";

// One row of the table: damage changes a sound copy of the game data, play picks the script, and
// check looks at the result.
struct BadDataCase {
  // Names the test and its directory, so it must be unique and hold only letters, digits and
  // underscores, as GoogleTest demands of parameter names.
  const char* name;
  Damage damage;
  Play play;
  Check check;
};

// Each case spoils one thing and leaves the rest sound, so that a refusal has one possible cause.
// 96 images 32 dots wide, for instance, fill the same 24576 bytes as 48 of the right width. Cuts
// are placed by the sizes above: 32 + 47 * 512 + 100 bytes leave 47 whole images and part of the
// 48th. The lambdas must not capture anything, or they no longer convert to function pointers.
const BadDataCase Cases[] = {
    // The font: anything but 256 or more glyphs of 16 x 16 dots, one bit a dot, is refused.
    {"font_empty", [](const fs::path& g) { put(g, "TALMORIX.FNT", ""); }, Play::start_up, refused_font},
    {"font_header_cut_short", [](const fs::path& g) { put(g, "TALMORIX.FNT", font(256).substr(0, 20)); },
     Play::start_up, refused_font},
    {"font_glyphs_cut_short", [](const fs::path& g) { put(g, "TALMORIX.FNT", font(256).substr(0, 5000)); },
     Play::start_up, refused_font},
    {"font_wrong_magic",
     [](const fs::path& g) { put(g, "TALMORIX.FNT", bfnt_header(0, 16, 16, 0, 255, "BFNU\x1a") + pattern(8192)); },
     Play::start_up, refused_font},
    {"font_magic_without_1Ah",
     [](const fs::path& g) { put(g, "TALMORIX.FNT", bfnt_header(0, 16, 16, 0, 255, "BFNT ") + pattern(8192)); },
     Play::start_up, refused_font},
    {"font_depth_8",
     [](const fs::path& g) { put(g, "TALMORIX.FNT", bfnt_header(8, 16, 16, 0, 255) + pattern(8192)); },
     Play::start_up, refused_font},
    {"font_two_bits_a_dot",
     [](const fs::path& g) { put(g, "TALMORIX.FNT", bfnt_header(1, 16, 16, 0, 255) + pattern(16384)); },
     Play::start_up, refused_font},
    {"font_255_glyphs", [](const fs::path& g) { put(g, "TALMORIX.FNT", font(255)); }, Play::start_up, refused_font},
    {"font_size_overflowing_16_bits",
     [](const fs::path& g) { put(g, "TALMORIX.FNT", bfnt_header(0, 32767, 32767, 0, 255) + pattern(8192)); },
     Play::start_up, refused_font},
    {"font_last_before_first",
     [](const fs::path& g) { put(g, "TALMORIX.FNT", bfnt_header(0, 16, 16, 10, 9) + pattern(8192)); },
     Play::start_up, refused_font},
    {"font_range_beyond_memory",
     [](const fs::path& g) { put(g, "TALMORIX.FNT", bfnt_header(0, 16, 16, -32768, 32767) + pattern(8192)); },
     Play::start_up, refused_font},
    {"font_a_directory",
     [](const fs::path& g) {
       // The sound file has to go first, since a directory cannot take the name of an existing
       // file.
       fs::remove(g / "TALMORIX.FNT");
       fs::create_directory(g / "TALMORIX.FNT");
     },
     Play::start_up, refused_font},
    {"font_of_2000_glyphs_and_4_MB_after", [](const fs::path& g) { put(g, "TALMORIX.FNT", font(2000) + pattern(4 << 20)); },
     Play::start_up, started},

    // The character images: 48 or more of 64 x 16 dots in 16 colours, or the program stops.
    {"images_empty", [](const fs::path& g) { put(g, "TALMORIX.C64", ""); }, Play::start_up, refused_characters},
    {"images_header_cut_short", [](const fs::path& g) { put(g, "TALMORIX.C64", characters(48).substr(0, 31)); },
     Play::start_up, refused_characters},
    {"images_cut_short", [](const fs::path& g) { put(g, "TALMORIX.C64", characters(48).substr(0, 32 + 47 * 512 + 100)); },
     Play::start_up, refused_characters},
    {"images_wrong_magic",
     [](const fs::path& g) { put(g, "TALMORIX.C64", "XFNT\x1a" + characters(48).substr(5)); },
     Play::start_up, refused_characters},
    {"images_depth_8",
     [](const fs::path& g) { put(g, "TALMORIX.C64", bfnt_header(8, 64, 16, 0, 47) + pattern(48 * 1024)); },
     Play::start_up, refused_characters},
    {"images_one_bit_a_dot",
     [](const fs::path& g) { put(g, "TALMORIX.C64", bfnt_header(0, 64, 16, 0, 47) + pattern(48 * 128)); },
     Play::start_up, refused_characters},
    {"images_47_of_them", [](const fs::path& g) { put(g, "TALMORIX.C64", characters(47)); }, Play::start_up,
     refused_characters},
    {"images_32_dots_wide",
     [](const fs::path& g) { put(g, "TALMORIX.C64", bfnt_header(3, 32, 16, 0, 95) + pattern(96 * 256)); },
     Play::start_up, refused_characters},
    {"images_size_overflowing_16_bits",
     [](const fs::path& g) { put(g, "TALMORIX.C64", bfnt_header(3, 32767, 32767, 0, 47) + pattern(50000)); },
     Play::start_up, refused_characters},
    {"images_beyond_memory",
     [](const fs::path& g) { put(g, "TALMORIX.C64", bfnt_header(3, 64, 16, 0, 32767) + pattern(50000)); },
     Play::start_up, refused_characters},
    {"images_a_directory",
     [](const fs::path& g) {
       // On POSIX systems a directory can be opened for reading and only the read fails, so a
       // successful open is not enough to accept the images.
       fs::remove(g / "TALMORIX.C64");
       fs::create_directory(g / "TALMORIX.C64");
     },
     Play::start_up, refused_characters},
    {"images_with_4_MB_after", [](const fs::path& g) { put(g, "TALMORIX.C64", characters(48) + pattern(4 << 20)); },
     Play::start_up, started},

    // The course index: what names no map that opens gives no course; with none at all,
    // START leads back to the title at once.
    {"index_empty", [](const fs::path& g) { put(g, "TALMORIX.PRF", ""); }, Play::selection, no_course},
    {"index_missing", [](const fs::path& g) { fs::remove(g / "TALMORIX.PRF"); }, Play::selection, no_course},
    {"index_a_directory",
     [](const fs::path& g) {
       // The index is treated more mildly than font and images: the program starts, and there is
       // just no course to choose.
       fs::remove(g / "TALMORIX.PRF");
       fs::create_directory(g / "TALMORIX.PRF");
     },
     Play::selection, no_course},
    {"index_notes_blanks_and_control_bytes_only",
     [](const fs::path& g) { put(g, "TALMORIX.PRF", ";BUNNY.MAP\r\n\r\n   \r\n\t\x01\x02\r\n\x82\xa0\r\n"); },
     Play::selection, no_course},
    {"index_line_of_200_characters",
     [](const fs::path& g) { put(g, "TALMORIX.PRF", std::string(200, 'B') + "\r\nMEADOW.MAP\r\n"); },
     Play::selection, lists<1, MEADOW_TITLE>},
    {"index_lines_cut_at_control_bytes",
     [](const fs::path& g) { put(g, "TALMORIX.PRF", "\x02MEADOW.MAP\r\nBUNNY.MAP\x01junk\r\nBUN\x01NY.MAP\r\n"); },
     Play::selection, lists<1, BUNNY_TITLE>},
    {"index_lines_cut_at_bytes_from_128",
     [](const fs::path& g) { put(g, "TALMORIX.PRF", "\x82\xa0" "BUNNY.MAP\r\nMEADOW.MAP\x82\xa0\r\nSLALOM.MAP\xff\r\n"); },
     Play::selection, lists<2, MEADOW_TITLE>},
    {"index_line_with_DEL_kept_in_the_name",
     [](const fs::path& g) { put(g, "TALMORIX.PRF", "MEADOW.MAP\x7f\r\nBUNNY.MAP\r\n"); }, Play::selection,
     lists<1, BUNNY_TITLE>},
    {"index_name_longer_than_14",
     [](const fs::path& g) {
       // The name has 16 characters and the map behind it is sound, so nothing but the length of
       // the name can keep it off the list.
       put(g, "LONGERTHAN14.MAP", "TOO LONG A NAME\r\n" + map_rows(20));
       put(g, "TALMORIX.PRF", "LONGERTHAN14.MAP\r\nMEADOW.MAP\r\n");
     },
     Play::selection, lists<1, MEADOW_TITLE>},
    {"index_of_40000_lines",
     [](const fs::path& g) { put(g, "TALMORIX.PRF", repeat("; a note\r\n", 40000) + repeat("MEADOW.MAP\r\n", 40000)); },
     Play::selection, lists<16, MEADOW_TITLE>},
    {"index_naming_a_directory",
     [](const fs::path& g) {
       // The name exists in the game directory, so a test for existence alone would list it. The
       // expected count of 1 leaves room for MEADOW.MAP only.
       fs::create_directory(g / "HOLLOW.MAP");
       put(g, "TALMORIX.PRF", "HOLLOW.MAP\r\nMEADOW.MAP\r\n");
     },
     Play::selection, lists<1, MEADOW_TITLE>},

    // Course map titles, as the selection shows them.
    {"map_title_cut_at_a_byte_from_128",
     [](const fs::path& g) { put(g, "BUNNY.MAP", "SNOW\x82\xa0" "FIELD\r\n" + map_rows(20)); },
     Play::selection, lists<6, SNOW_TITLE>},
    {"map_title_cut_at_a_tab", [](const fs::path& g) { put(g, "BUNNY.MAP", "SNOW\tFIELD\r\n" + map_rows(20)); },
     Play::selection, lists<6, SNOW_TITLE>},
    {"map_title_longer_than_39",
     [](const fs::path& g) { put(g, "BUNNY.MAP", std::string(LONG_TITLE) + "DEFGHIJ\r\n" + map_rows(20)); },
     Play::selection, lists<6, LONG_TITLE>},
    {"map_empty_listed_without_title", [](const fs::path& g) { put(g, "BUNNY.MAP", ""); }, Play::selection,
     lists<6, NO_TITLE>},

    // Course map rows: a line is a row when it holds 40 bytes with its line end; a map of
    // none gives the map message and the title.
    {"map_empty_refused", [](const fs::path& g) { put(g, "BUNNY.MAP", ""); }, Play::race, refused_map},
    {"map_title_only_refused", [](const fs::path& g) { put(g, "BUNNY.MAP", "JUST A TITLE\r\n"); }, Play::race,
     refused_map},
    {"map_lines_of_38_refused",
     [](const fs::path& g) { put(g, "BUNNY.MAP", "SHORT\r\n" + repeat(std::string(38, 'A') + "\r\n", 50)); },
     Play::race, refused_map},
    // Lines of 0 to 120 characters: those of 39 and more give a row (82 of them), and those of
    // 118 and more a second one from their last 39 to 41 characters (3).
    {"map_lines_of_every_length",
     [](const fs::path& g) {
       std::string map = "EVERY LENGTH\n";
       // Even lengths end in a bare line feed and odd ones in CR LF, so both kinds are covered.
       // The total of 85 is the 82 lines of 39 to 120 characters plus three remainders: a line is
       // read 79 characters at a time, and 118 - 79 leaves 39, just enough for a second row.
       for (int length = 0; length <= 120; ++length) {
         // Length 0 is left out because length - 1 would turn into a huge size.
         if (length > 0) map += 'A' + std::string(static_cast<size_t>(length - 1), ' ');
         map += length % 2 ? "\r\n" : "\n";
       }
       put(g, "BUNNY.MAP", map);
     },
     Play::race, races_with_rows<85>},
    {"map_control_bytes_and_bytes_from_128",
     [](const fs::path& g) {
       std::string map = "STRANGE BYTES\r\n";
       for (int r = 0; r < 60; ++r) {
         std::string row(40, ' ');
         for (int c = 0; c < 40; ++c) {
           // As 37 is odd, any 256 cells in a row hold every byte value once, and the 2400 cells
           // of the map go through them all nine times.
           int b = (r * 40 + c) * 37 % 256;
           // These four mean something to the loader, such as the end of a line or of the file,
           // and would upset the count of 60 rows.
           row[size_t(c)] = b == 0 || b == '\n' || b == '\r' || b == 0x1A ? '.' : char(b);
         }
         map += row + "\r\n";
       }
       put(g, "BUNNY.MAP", map);
     },
     Play::race, races_with_rows<60>},
    {"map_ended_by_ctrl_z",
     [](const fs::path& g) { put(g, "BUNNY.MAP", "TEN ROWS\r\n" + map_rows(10) + "\x1a" + map_rows(10)); },
     Play::race, races_with_rows<10>},
    // A byte 0 ends a line for the loader, as strlen ends it: before the 40th byte the row
    // is too short; after it, the row is whole.
    {"map_rows_with_a_byte_0",
     [](const fs::path& g) {
       // The late row is 50 characters long, so that a byte can be cut out behind the 40th.
       std::string early = map_rows(1), late = "A" + std::string(48, ' ') + "C\r\n";
       // Leaves 10 characters before the zero, too few for a row.
       early[10] = '\0';
       // Leaves 45 characters before the zero, enough for a row.
       late[45] = '\0';
       // Ten sound rows and the five late ones give 15; the five early ones drop out without
       // ending the load.
       put(g, "BUNNY.MAP", "ZERO BYTES\r\n" + map_rows(10) + repeat(early, 5) + repeat(late, 5));
     },
     Play::race, races_with_rows<15>},
    {"map_of_3000_rows_keeps_2000",
     [](const fs::path& g) { put(g, "BUNNY.MAP", "THE LONGEST\r\n" + map_rows(3000)); }, Play::race,
     races_with_rows<2000>},
    {"map_without_line_ends",
     [](const fs::path& g) { put(g, "BUNNY.MAP", "NO LINE ENDS\r\n" + std::string(79 * 30, 'A')); }, Play::race,
     races_with_rows<30>},

    // Score files: read row by row and mended where they are damaged; after a race a sound
    // file is written over the damaged one.
    {"score_empty",
     [](const fs::path& g) { put(g, "BUNNY.SCR", ""); }, Play::selection,
     [](const GameRun&, const fs::path&) { EXPECT_EQ(default_rows_from(0), 10); }},
    {"score_three_rows",
     [](const fs::path& g) { put(g, "BUNNY.SCR", "RACER ONE   1234 12/01/26\r\nRACER TWO   2345 12/02/26\r\nX"); },
     Play::selection,
     [](const GameRun&, const fs::path&) {
       // The name keeps its full ten columns, trailing blank included.
       EXPECT_STREQ(rank_table[1].name, "RACER TWO ");
       EXPECT_EQ(rank_table[1].time_key, 2345);
       // The lone X is no row, so rows 2 to 9 are defaults.
       EXPECT_EQ(default_rows_from(2), 8);
     }},
    {"score_line_of_300_characters",
     [](const fs::path& g) { put(g, "BUNNY.SCR", "LONG LINE    500 12/03/26" + std::string(275, 'x') + "\r\nNEXT ROW     600 12/04/26\r\n"); },
     Play::selection,
     [](const GameRun&, const fs::path&) {
       EXPECT_EQ(rank_table[0].time_key, 500);
       // The second line of the file must land in row 1: the excess of the 300 characters is
       // dropped and not read as further rows.
       EXPECT_STREQ(rank_table[1].name, "NEXT ROW  ");
       EXPECT_EQ(rank_table[1].time_key, 600);
     }},
    {"score_control_bytes_and_bytes_from_128_in_a_name",
     [](const fs::path& g) { put(g, "BUNNY.SCR", "A\x01\x02\x82\xa0Z\x7f\tQ   700 12/05/26\r\n"); }, Play::selection,
     [](const GameRun&, const fs::path&) {
       // Each of the six bytes that cannot be shown becomes one blank, DEL and tab included, so A,
       // Z and Q keep their columns and the key behind the name is still found.
       EXPECT_STREQ(rank_table[0].name, "A    Z  Q ");
       EXPECT_EQ(rank_table[0].time_key, 700);
     }},
    {"score_keys_that_are_no_16_bit_number",
     [](const fs::path& g) {
       // Four ways to have no usable key: letters, a number above 65535, a negative one and none
       // at all. Such a row becomes a default as a whole.
       put(g, "BUNNY.SCR", "LETTERS    abc 12/06/26\r\nTOO BIG   70000 12/06/26\r\nNEGATIVE    -5 12/06/26\r\n"
                           "NONE\r\n");
     },
     Play::selection, [](const GameRun&, const fs::path&) { EXPECT_EQ(default_rows_from(0), 10); }},
    {"score_date_too_long",
     [](const fs::path& g) { put(g, "BUNNY.SCR", "LONG DATE   800 12/24/2026\r\n"); }, Play::selection,
     [](const GameRun&, const fs::path&) {
       EXPECT_EQ(rank_table[0].time_key, 800);
       // A date that does not fit costs only the date; the key beside it is kept.
       EXPECT_STREQ(rank_table[0].date, "00/00/00");
     }},
    {"score_of_100000_lines",
     [](const fs::path& g) { put(g, "BUNNY.SCR", repeat("HUGE FILE   900 12/07/26\r\n", 100000)); }, Play::selection,
     [](const GameRun&, const fs::path&) {
       // Row 9 is the last of the table: the first ten lines fill it, and the thousands after them
       // must not be written past its end.
       EXPECT_EQ(rank_table[9].time_key, 900);
       EXPECT_STREQ(rank_table[9].name, "HUGE FILE ");
     }},
    {"score_damaged_then_written_sound",
     [](const fs::path& g) { put(g, "BUNNY.SCR", "\x01\x02\x03\r\nsecond 99999999999\r\n" + score_defaults(2)); },
     Play::full, score_rewritten},
    {"score_a_directory",
     [](const fs::path& g) { fs::create_directory(g / "BUNNY.SCR"); }, Play::full,
     [](const GameRun& run, const fs::path& game) {
       EXPECT_EQ(run.status, MACHINE_OFF);
       EXPECT_TRUE(at_title());
       // The scores cannot be written over a directory. The run must still reach the title, leave
       // the directory as it was and report the failure on the error output.
       EXPECT_TRUE(fs::is_directory(game / "BUNNY.SCR"));
       EXPECT_TRUE(unfinished_files(game).empty());
       // Searched for and not compared whole, so that other text may stand around the message.
       EXPECT_NE(run.err.find("BUNNY.SCR にスコアを保存できません"), std::string::npos) << run.err;
     }},
};

// GoogleTest finds this through the argument's namespace; without it a failing case would be shown
// as the raw bytes of the struct.
void PrintTo(const BadDataCase& c, std::ostream* out) { *out << c.name; }

class BadDataTest : public ::testing::TestWithParam<BadDataCase> {};

TEST_P(BadDataTest, GetsItsBehaviour) {
  const BadDataCase& c = GetParam();
  fs::path game = fresh_directory(std::string("bad-") + c.name);
  // The sound data must be in place before the damage, which removes or replaces some of its
  // files.
  copy_game_data(game);
  c.damage(game);
  GameRun run = run_game_script(game, script_for(c.play));
  // Comes before the directory is removed, because some checks read the files the run left. An
  // ASSERT that fails in a check returns from that check only, so the removal still takes place.
  c.check(run, game);
  fs::remove_all(game);
}

INSTANTIATE_TEST_SUITE_P(BadData, BadDataTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The checker that the soak and the kill trials rely on.
TEST(ScoreFileCheck, FindsEveryFaultOfAWrittenFile) {
  // The positions used below: name 0 to 9, blank 10, key 11 to 15, blank 16, date 17 to 24, line
  // end 25 and 26.
  const std::string line = "NAME        1708 12/24/26\r\n";
  const std::string rest = score_defaults(9);
  // Stops the test if the sound file is rejected, since then the rejections below would prove
  // nothing.
  ASSERT_EQ(score_file_fault(line + rest), "");
  // Works on a copy of the line and adds the nine defaults, so that just the one replacement
  // differs from the sound file: changed(3, 1, "\x01") swaps the E of NAME.
  auto changed = [&](size_t at, size_t count, const std::string& by) {
    return std::string(line).replace(at, count, by) + rest;
  };
  // The last entry holds ten well-formed rows and is wrong only in that 1708 stands after a 39000.
  const std::string faulty[] = {
      "",
      (line + rest).substr(0, (line + rest).size() - 1),  // the last line end cut off
      rest,                                                 // nine rows
      line + rest + line,                                   // eleven
      changed(11, 5, "70000"),                              // a key beyond 16 bits
      changed(11, 5, " 17x8"),
      changed(11, 5, "17 08"),
      changed(25, 2, "\n"),                                // a bare line feed
      changed(3, 1, "\x01"),                               // a control byte in the name
      changed(3, 1, "\x82"),
      changed(10, 1, ""),                                   // the name one short
      changed(17, 8, "12/24/2026"),                         // a date of ten
      changed(17, 8, "12 24/26"),
      score_defaults(1) + line + score_defaults(8),         // out of order
  };
  // Any text but an empty one passes: the test asks that a fault is found, not which one is named.
  for (const std::string& bytes : faulty) EXPECT_NE(score_file_fault(bytes), "") << bytes;
}

}  // namespace
