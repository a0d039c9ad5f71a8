// Whole runs of the program on the stand-in, the player's part played by a hook at each
// retrace that tells the screens apart by the mouse limits each one sets.
#include <cstdio>
#include <string>
#include <vector>

#include "flow/program.h"
#include "input/mouse.h"
#include "race/race_clock.h"
#include "support/bfnt_file.h"
#include "support/game_fixture.h"

namespace {


// Glyphs of 16 x 16 dots take 2 bytes a row, so 32 bytes each, 256 of them. The value i * 7 + 3
// wraps at 256, which gives a cheap pattern that varies from byte to byte.
std::string font_file() {
  std::string data;
  for (int i = 0; i < 256 * 32; ++i) {
    data += static_cast<char>(i * 7 + 3);
  }
  return bfnt(0, 16, 16, 0, 255, data);
}

// 64 images of 64 x 16 dots in 16 colours, two pixels a byte.
std::string character_file() {
  std::string data;
  for (int i = 0; i < 64 * 512; ++i) {
    // The high pixel runs through 0 to 14 and the low pixel is the image number modulo 16, so
    // neighbouring images differ. Byte 513 is in image 1 and 513 % 15 is 3, giving 0x31.
    data += static_cast<char>(0x10 * (i % 15) + (i / 512) % 16);
  }
  return bfnt(3, 64, 16, 0, 63, data);
}

// Returns everything written to the file since it was created. The flush pushes out buffered
// output before the position goes back to the start.
std::string read_all(FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  // c is an int so that a 0xFF byte stays distinct from EOF; Shift-JIS or binary output could
  // otherwise cut the text short.
  for (int c; (c = std::fgetc(file)) != EOF;) {
    text += static_cast<char>(c);
  }
  return text;
}

enum class Screen { start_up, title, selection, race, ranking };

const char* screen_name(Screen s) {
  switch (s) {
    case Screen::start_up: return "start-up";
    case Screen::title: return "title";
    case Screen::selection: return "selection";
    case Screen::race: return "race";
    case Screen::ranking: return "ranking";
  }
  return "?";
}

// Each screen sets the mouse limits of its own mapping as it opens.
Screen screen_now(Screen last) {
  const MouseStateFields& m = MouseState;
  if (m.x_min == 0 && m.x_max == 0 && m.y_min == 0 && m.y_max == 79) return Screen::title;
  if (m.x_min == 0 && m.x_max == 39 && m.y_max == 0) return Screen::selection;
  if (m.x_min == 0 && m.x_max == 189 && m.y_max == 39) return Screen::ranking;
  if (m.x_min == -40 && m.x_max == 40 && m.y_max == 0) {
    // The same limits can be in force before the title has opened, so they count as the race only
    // once another screen has been seen. Start-up therefore never turns up in the list of visits.
    return last == Screen::start_up ? Screen::start_up : Screen::race;
  }
  return last;
}

// What the player does on each visit of a screen: a list of actions, one per visit.
enum class Act { click, escape, abort_race, pick_exit, end_name };

// Plays one scripted action per visit. A change of limits starts a new visit, and the front entry
// of that screen's list is used up about 30 retraces later. Presses and releases are scheduled as
// retrace numbers and carried out by later calls.
class Player : public HostHooks {
 public:
  std::vector<Act> title, selection, race, ranking;
  std::vector<std::string> visits;
  // Taken at the first title visit that finds a nonzero value; 0 means not yet read, which is why
  // run() clears the divisor beforehand.
  int8_t divisor_at_title = 0;
  std::vector<uint8_t> masks_seen;

  void on_retrace(uint64_t k) override {
    Screen now = screen_now(screen_);
    if (now != screen_) {
      screen_ = now;
      visits.push_back(screen_name(now));
      opened_ = k;
      acted_ = false;
      if (now == Screen::title && divisor_at_title == 0) {
        divisor_at_title = MouseState.divisor;
      }
    }
    // The scheduled events are handled before the acted_ check below, since they fall due after
    // the visit's action has been taken.
    if (release_at_ == k) {
      mouse_button(true, false);
    }
    if (press_at_ == k || second_press_at_ == k) {
      mouse_button(true, true);
      release_at_ = k + 4;
    }
    if (free_esc_at_ == k) {
      key_matrix_set(KEY_ESC, false);
    }
    if (k > 40000) {
      machine_power_off();  // a run that went astray ends here, and the test says so
      return;
    }
    // Each screen gets a moment to draw and flush before the player acts.
    if (acted_ || k < opened_ + 30) {
      return;
    }
    std::vector<Act>* acts = now == Screen::title       ? &title
                             : now == Screen::selection ? &selection
                             : now == Screen::race      ? &race
                             : now == Screen::ranking   ? &ranking
                                                        : nullptr;
    // With no action left the screen runs on by itself. The finished race relies on this: its list
    // is empty, so the run goes on to the ranking untouched.
    if (acts == nullptr || acts->empty()) {
      return;
    }
    Act act = acts->front();
    // Removing the entry leaves the next one for the next visit: {click, escape} on the title
    // clicks the first time and leaves the second time.
    acts->erase(acts->begin());
    acted_ = true;
    switch (act) {
      case Act::click:
        mouse_button(true, true);
        release_at_ = k + 4;
        break;
      case Act::escape:
        key_type(27);
        break;
      case Act::pick_exit:  // down to the second item, then a click
        // The title's range ends at y 79 and its second item starts at y 40, so a move of 60 lands
        // on it from any starting height. The press waits 10 retraces for the move to be noticed.
        mouse_move(0, 60);
        press_at_ = k + 10;
        break;
      case Act::end_name:  // to the grid's end cell (column 18, row 3), a click; the prompt
        mouse_move(185, 35);
        press_at_ = k + 10;
        // The first click picks the end cell; this one, 110 retraces later, answers the prompt
        // that follows.
        second_press_at_ = k + 120;
        break;
      case Act::abort_race:
        // The race is left through the key's held state, not a typed character, so the key is put
        // down here and let go 3 retraces later.
        key_matrix_set(KEY_ESC, true);
        free_esc_at_ = k + 3;
        break;
    }
  }

 private:
  Screen screen_ = Screen::start_up;
  uint64_t opened_ = 0;
  bool acted_ = false;
  uint64_t release_at_ = 0;
  uint64_t press_at_ = 0;
  uint64_t second_press_at_ = 0;
  uint64_t free_esc_at_ = 0;
};

// The interrupt state a run has to put back: every vector and both controllers' masks. Two
// snapshots are equal only if all of these match.
struct Snapshot {
  std::vector<InterruptHandler> vectors;
  uint8_t master_mask, slave_mask;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot() {
  Snapshot s;
  for (int i = 0; i < 256; ++i) {
    s.vectors.push_back(dos_getvect(i));
  }
  s.master_mask = pc98().master.mask;
  s.slave_mask = pc98().slave.mask;
  return s;
}

// Supplies the data files and two temporary streams, then runs the whole program with the player
// hooked in. Tests write TALMORIX.PRF and fill the player's lists before calling run(), and check
// visits, printed, echoed and before afterwards.
class ProgramRunTest : public GameDriveTest {
 protected:
  void SetUp() override {
    GameDriveTest::SetUp();
    out = std::tmpfile();
    err = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(err, nullptr);
    put_file("TALMORIX.FNT", font_file());
    put_file("TALMORIX.C64", character_file());
    std::string course = "TEST SLOPE\r\n";
    for (int i = 0; i < 40; ++i) {
      // Each row is 6 + 34 = 40 characters; every fifth one, starting with the first, has an A in
      // column 5.
      course += std::string(i % 5 == 0 ? "     A" : "      ") + std::string(34, ' ') + "\r\n";
    }
    put_file("SLOPE.MAP", course);
    // No line after the name has the 40 characters of a full row, so the map opens but yields no
    // rows.
    put_file("BROKEN.MAP", "BROKEN SLOPE\r\nshort rows only\r\n\r\n");
  }
  void TearDown() override {
    // The player is a member of the fixture and dies with it, so the machine must not keep a
    // pointer to it.
    machine_set_hooks(nullptr);
    GameDriveTest::TearDown();
    std::fclose(out);
    std::fclose(err);
  }
  int run(const std::vector<const char*>& arguments = {}) {
    config.host_stdout = out;
    config.host_stderr = err;
    machine_reset(config);
    // The screens are told apart by the limits they set: none is open before the run.
    MouseState.x_min = MouseState.x_max = MouseState.y_min = MouseState.y_max = 0;
    MouseState.divisor = 0;
    // Must follow the reset, which sets up the machine the program starts from, and precede the
    // run whose changes it is compared with.
    before = snapshot();
    machine_set_hooks(&player);
    int status = machine_run(talmorix_main, static_cast<int>(arguments.size()),
                             arguments.empty() ? nullptr : arguments.data());
    machine_set_hooks(nullptr);
    printed = read_all(out);
    echoed = read_all(err);
    return status;
  }
  FILE* out = nullptr;
  FILE* err = nullptr;
  Player player;
  Snapshot before;
  std::string printed, echoed;
};

// Tests compare the whole of standard output with this, so any extra text there fails them; error
// messages are looked for in echoed instead.
const char BANNER[] = "Talmorix ver 1.00\n\n";

struct ExitCase {
  const char* name;
  std::vector<const char*> arguments;
  int8_t divisor;
};

class ProgramExitTest : public ProgramRunTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ProgramExitTest, EscOnTheTitleEndsWithEverythingUndone) {
  put_file("TALMORIX.PRF", "SLOPE.MAP\r\n");
  player.title = {Act::escape};
  EXPECT_EQ(run(GetParam().arguments), 0);
  EXPECT_EQ(player.visits, (std::vector<std::string>{"title"}));
  EXPECT_EQ(player.divisor_at_title, GetParam().divisor);
  EXPECT_EQ(printed, BANNER);
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(glyphs_as_at_power_on());
  EXPECT_FALSE(pc98().graphics.shown);
  EXPECT_EQ(pc98().low_memory[0x500] & 0x20, 0);
  EXPECT_FALSE(console().function_keys_hidden);
  EXPECT_FALSE(console().cursor_hidden);
}

// The divisor is 30 without an argument and is held within 5 to 127: 45 passes unchanged, 2 is
// raised to 5 with the second argument ignored, and 300 is lowered to 127.
INSTANTIATE_TEST_SUITE_P(CommandLines, ProgramExitTest,
                         ::testing::Values(ExitCase{"none", {}, 30}, ExitCase{"n45", {"45"}, 45},
                                           ExitCase{"two", {"2", "90"}, 5},
                                           ExitCase{"n300", {"300"}, 127}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramRunTest, ExitChosenWithTheMouseEndsTheSameWay) {
  put_file("TALMORIX.PRF", "SLOPE.MAP\r\n");
  player.title = {Act::pick_exit};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(player.visits, (std::vector<std::string>{"title"}));
  EXPECT_EQ(printed, BANNER);
  EXPECT_EQ(snapshot(), before);
}

// The selection's click leads back to the title without a race visit, and the message goes to the
// error stream while standard output holds just the banner.
TEST_F(ProgramRunTest, AMapWithoutRowsIsReportedAndTheTitleComesBack) {
  put_file("TALMORIX.PRF", "BROKEN.MAP\r\n");
  player.title = {Act::click, Act::escape};
  player.selection = {Act::click};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(player.visits, (std::vector<std::string>{"title", "selection", "title"}));
  EXPECT_NE(echoed.find("マップデータが変です"), std::string::npos) << echoed;
  EXPECT_EQ(printed, BANNER);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ProgramRunTest, LeavingTheSelectionGoesBackToTheTitle) {
  put_file("TALMORIX.PRF", "SLOPE.MAP\r\n");
  player.title = {Act::click, Act::escape};
  player.selection = {Act::escape};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(player.visits, (std::vector<std::string>{"title", "selection", "title"}));
  EXPECT_EQ(printed, BANNER);
}

TEST_F(ProgramRunTest, AnAbortedRaceLeadsStraightBackToTheSelection) {
  put_file("TALMORIX.PRF", "SLOPE.MAP\r\n");
  player.title = {Act::click, Act::escape};
  // The selection is visited twice: the click starts the race, and the escape leaves for the title
  // after the abort.
  player.selection = {Act::click, Act::escape};
  player.race = {Act::abort_race};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(player.visits,
            (std::vector<std::string>{"title", "selection", "race", "selection", "title"}));
  EXPECT_EQ(echoed.find("マップデータが変です"), std::string::npos);
  EXPECT_EQ(printed, BANNER);
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(glyphs_as_at_power_on());
}

TEST_F(ProgramRunTest, AFinishedRaceGoesToTheRankingThenTheTitle) {
  put_file("TALMORIX.PRF", "SLOPE.MAP\r\n");
  player.title = {Act::click, Act::escape};
  player.selection = {Act::click};
  player.ranking = {Act::end_name};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(player.visits, (std::vector<std::string>{"title", "selection", "race", "ranking",
                                                     "title"}));
  // The goal time, passed on in the order minutes, seconds, hundredths, heads the ranking.
  int key = RaceClock.minutes * 6000 + RaceClock.seconds * 100 + RaceClock.hundredths;
  // A clock still at zero would let the comparison below pass without a race having been timed.
  EXPECT_GT(key, 0);
  char line[32];
  // Ten blanks for the empty name, a space, the time in hundredths right-aligned in five places
  // and a space make the 17 characters compared. A time of 1:02.03 gives 6000 + 200 + 3 = 6203.
  std::snprintf(line, sizeof line, "%10s %5d ", "", key);
  EXPECT_EQ(file_bytes("SLOPE.SCR").substr(0, 17), std::string(line)) << file_bytes("SLOPE.SCR");
  EXPECT_EQ(printed, BANNER);
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
