/*
 * Checks the race clock, the large characters it is shown in, the start signal, the objects at the
 * course start and the frame pace. advance_clock adds time, redraws the digits and starts palette
 * fades; pace_frame waits on the retrace and adjusts how many far objects are left out. Results
 * are read back from text cells and from shared globals such as RaceClock, fade_state and
 * draw_skip, which cases set before the calls that depend on them.
 */
#include "race/race_clock.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/palette.h"
#include "input/retrace.h"
#include "platform/face/cpu.h"
#include "race/objects.h"
#include "race/race_support.h"
#include "text/text_screen.h"

namespace {

class RaceClockTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    clear_objects();
  }
  // Passes goal as 0, so the clock may run; a countdown of 120 still holds it.
  static void run_frames(int frames, int16_t countdown = 0) {
    for (int i = 0; i < frames; ++i) advance_clock(countdown, 0, 120);
  }
};

struct ClockCase {
  RaceClockFields start;
  int frames;
  int16_t countdown;
  RaceClockFields end;
  const char* shown;
};

// From 4:59;96 the first frame gives 98 and the second carries through seconds and minutes to
// 5:00;00. The minutes field does not wrap at two digits: after 99:59;98 it holds 100.
TEST_F(RaceClockTest, CountsTwoHundredthsAFrameOnceTheCountdownIsBelowTheStart) {
  const ClockCase cases[] = {
      {{0, 0, 0}, 1, 120, {0, 0, 0}, "  :00;00"},    {{0, 0, 0}, 1, 119, {0, 0, 2}, "  :00;02"},
      {{0, 0, 0}, 50, 0, {0, 1, 0}, "  :01;00"},     {{0, 0, 0}, 3000, 0, {1, 0, 0}, " 1:00;00"},
      {{4, 59, 96}, 2, 0, {5, 0, 0}, " 5:00;00"},    {{12, 34, 56}, 1, 0, {12, 34, 58}, "12:34;58"},
      {{99, 59, 98}, 1, 0, {100, 0, 0}, "00:00;00"},  // only the last two digits show
  };
  for (const ClockCase& c : cases) {
    RaceClock = c.start;
    // The set-up places 24 objects, so seven cases without clearing would run out of the 100
    // slots.
    clear_objects();
    set_up_course_start();  // draws the clock as it stands
    run_frames(c.frames, c.countdown);
    EXPECT_EQ(RaceClock.minutes, c.end.minutes) << c.shown;
    EXPECT_EQ(RaceClock.seconds, c.end.seconds) << c.shown;
    EXPECT_EQ(RaceClock.hundredths, c.end.hundredths) << c.shown;
    EXPECT_EQ(clock_text(), c.shown);
  }
}

TEST_F(RaceClockTest, StandsStillAndDrawsNothingOnceTheGoalIsPassed) {
  RaceClock = RaceClockFields{0, 45, 36};
  set_up_course_start();
  // A marker whose character code, 0x78, is the high byte of the cell word; a redraw of this cell
  // would replace it.
  text_put_glyph(TextColumn{64}, TextRow{0}, ATTR_RED, 'x');
  advance_clock(0, 1, 120);
  EXPECT_EQ(RaceClock.seconds, 45);
  EXPECT_EQ(RaceClock.hundredths, 36);
  EXPECT_EQ(pc98().text.cells[64], 0x7856);  // the cell put there is still there
}

// Two hundredths after 28;98 the clock enters second 29, and that change starts the fade. Sixteen
// steps of 16 times the difference add up to 256 times it. In each step, index 0 is green, 1 red
// and 2 blue.
TEST_F(RaceClockTest, CrossFadesStartAtTheirSecondsOfEveryMinute) {
  const struct {
    RaceClockFields start;
    const PaletteEntry* from;
    const PaletteEntry* to;
  } cases[] = {
      {{0, 28, 98}, RacePalette1, RacePalette2},
      {{0, 34, 98}, RacePalette2, RacePalette3},
      {{0, 58, 98}, RacePalette3, RacePalette1},
      {{1, 28, 98}, RacePalette1, RacePalette2},
  };
  for (const auto& c : cases) {
    std::memset(&fade_state, 0, sizeof fade_state);
    RaceClock = c.start;
    advance_clock(0, 0, 120);
    EXPECT_EQ(fade_state.steps_left, 16);
    EXPECT_EQ(fade_state.period, 16);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(fade_state.step[i][0], (c.to[i].green - c.from[i].green) * 16) << i;
      EXPECT_EQ(fade_state.step[i][1], (c.to[i].red - c.from[i].red) * 16) << i;
      EXPECT_EQ(fade_state.step[i][2], (c.to[i].blue - c.from[i].blue) * 16) << i;
    }
  }
  // No other second starts one.
  for (const RaceClockFields start :
       {RaceClockFields{0, 29, 98}, RaceClockFields{0, 59, 98}, RaceClockFields{0, 30, 50}}) {
    // The cases above leave 16 steps pending, which would hide whether this call started a fade.
    std::memset(&fade_state, 0, sizeof fade_state);
    RaceClock = start;
    advance_clock(0, 0, 120);
    EXPECT_EQ(fade_state.steps_left, 0) << start.seconds;
  }
}

TEST_F(RaceClockTest, BigCharacterIndexIsTheFirstMatch) {
  const struct {
    const char* text;
    char c;
    int16_t index;
  } cases[] = {
      {BigCharacterSet, '0', 0},  {BigCharacterSet, ':', 10},
      {BigCharacterSet, 'R', 12}, {BigCharacterSet, '!', 20},
      {BigCharacterSet, ' ', 21}, {BigCharacterSet, 'a', -1},
      {"GOGO", 'O', 1},           {"", 'A', -1},
  };
  for (const auto& c : cases) EXPECT_EQ(big_char_index(c.text, c.c), c.index) << c.text << c.c;
}

// Row 3, column 10 is cell 3 * 80 + 10 = 250, and the lower half starts a row later at 330. A
// glyph fills two cells whose words differ only in bit 0x80, as 0x3257 and 0x32D7 do.
TEST_F(RaceClockTest, BigCharacterIsFourGlyphsInTwoRows) {
  draw_big_char(10, 3, ATTR_RED, 'R');  // position 12: glyphs 178..181
  const struct {
    int cell;
    uint16_t word;
  } cells[] = {{250, 0x3257}, {251, 0x32D7}, {252, 0x3357}, {253, 0x33D7},
               {330, 0x3457}, {331, 0x34D7}, {332, 0x3557}, {333, 0x35D7}};
  for (const auto& c : cells) {
    EXPECT_EQ(pc98().text.cells[c.cell], c.word) << c.cell;
    EXPECT_EQ(pc98().text.attributes[c.cell], ATTR_RED) << c.cell;
  }
}

TEST_F(RaceClockTest, CharactersOutsideTheSetChangeNoCell) {
  TextState before = pc98().text;
  for (char c : {'a', 'z', 'B', '\x82', '-'}) draw_big_char(10, 3, ATTR_RED, c);
  EXPECT_EQ(std::memcmp(&before, &pc98().text, sizeof before), 0);
}

TEST_F(RaceClockTest, NumbersAreRightAlignedWithOptionalBlankLeadingZeros) {
  const struct {
    int16_t value, digits, blank_leading;
    const char* shown;
  } cases[] = {
      {0, 2, 1, "  "},   {5, 2, 1, " 5"},   {10, 2, 1, "10"},  {0, 2, 0, "00"},   {7, 2, 0, "07"},
      {123, 2, 0, "23"}, {100, 2, 1, "00"}, {42, 3, 1, " 42"}, {42, 3, 0, "042"},
  };
  for (const auto& c : cases) {
    // The 8s underneath show that a blanked zero is written as a blank and not skipped. For 100 in
    // two digits the zeros stay, because a nonzero digit precedes them, while 0 itself blanks
    // both.
    draw_big_string(0, 20, ATTR_RED, "888");
    draw_big_number(0, 20, ATTR_RED, c.value, c.digits, c.blank_leading);
    EXPECT_EQ(big_text(0, 20, c.digits), c.shown) << c.value;
  }
}

TEST_F(RaceClockTest, StartSignalChangesOnlyAtItsThreeCounts) {
  const struct {
    int16_t count;
    const char* shown;
  } cases[] = {{300, "READY"}, {299, "~~~~~"}, {121, "~~~~~"}, {120, " GO! "},
               {2, "~~~~~"},   {1, "     "},   {0, "~~~~~"}};
  for (const auto& c : cases) {
    // Zeroed cells read back as '~', which tells untouched cells from the blanks written at count
    // 1.
    std::memset(&pc98().text, 0, sizeof(TextState));
    show_start_signal(c.count);
    EXPECT_EQ(signal_text(), c.shown) << c.count;
  }
}

TEST_F(RaceClockTest, CourseStartPlacesTheEdgesAndTwoPairsOfStartWalls) {
  set_up_course_start();
  // Pairs stand 50 units apart from depth 600 down to 50. The last two, at 100 and 50, move in to
  // x = 272 and 352 as the start walls.
  for (int i = 0; i < 12; ++i) {
    const ObjectSlot& left = object_slots[2 * i];
    const ObjectSlot& right = object_slots[2 * i + 1];
    const int16_t depth = static_cast<int16_t>(600 - 50 * i);
    EXPECT_EQ(left.active, 1);
    EXPECT_EQ(left.x, i < 10 ? 0 : 272) << i;
    EXPECT_EQ(left.depth, depth);
    EXPECT_EQ(left.shape, kind_shapes[i % 2]) << i;
    EXPECT_EQ(right.x, i < 10 ? 624 : 352) << i;
    EXPECT_EQ(right.depth, depth);
    EXPECT_EQ(right.shape, kind_shapes[2 + i % 2]) << i;
  }
  EXPECT_EQ(object_slots[24].active, 0);
  EXPECT_EQ(clock_text(), "  :00;00");
}

// The frame pace: frame_wait on the retrace clock, and the far objects left out while
// frames run late.
class PaceFrameTest : public RaceClockTest {
 protected:
  void SetUp() override {
    RaceClockTest::SetUp();
    retrace_install();
    frame_wait(1);
    text_put_glyph(TextColumn{0}, TextRow{0}, ATTR_WHITE, ' ');
  }
  // A frame whose work takes this many retraces, then its pace.
  static void frame_of(int retraces) {
    // The 16-bit unsigned difference stays right when the counter wraps: from 0xFFFF to 1 is 2.
    const uint16_t start = RetraceCounter;
    while (static_cast<uint16_t>(RetraceCounter - start) < retraces) cpu_idle();
    pace_frame(1);
  }
  static bool late_mark_shown() {
    return pc98().text.cells[0] == 0x2156 && pc98().text.attributes[0] == ATTR_RED;
  }
  static bool corner_blank() {
    return pc98().text.cells[0] == 0x2056 && pc98().text.attributes[0] == ATTR_WHITE;
  }
};

// Two retraces already count as late, and three still add only one to the skip. An early frame
// takes one off and blanks the corner.
TEST_F(PaceFrameTest, ALateFrameLeavesOneMoreFarObjectOutAndShowsTheMark) {
  draw_count = 5;
  frame_of(2);
  EXPECT_EQ(draw_skip, 1);
  EXPECT_TRUE(late_mark_shown());
  frame_of(3);
  EXPECT_EQ(draw_skip, 2);
  frame_of(0);
  EXPECT_EQ(draw_skip, 1);
  EXPECT_TRUE(corner_blank());
  frame_of(0);
  EXPECT_EQ(draw_skip, 0);
  frame_of(1);  // on time: exactly one retrace
  EXPECT_EQ(draw_skip, 0);
}

TEST_F(PaceFrameTest, SkipNeverRisesAboveTheObjectsOfTheFrameJustDrawn) {
  // The cap is draw_count, so the skip drops from 5 to 2 although the frame was late.
  draw_count = 2;
  draw_skip = 5;
  frame_of(2);
  EXPECT_EQ(draw_skip, 2);
}

TEST_F(PaceFrameTest, AMarkPutWithAnEmptyDrawListStays) {
  // With no objects the cap keeps the skip at 0. The mark is blanked when the skip is lowered, so
  // the early frames below leave it standing.
  draw_count = 0;
  frame_of(2);
  EXPECT_EQ(draw_skip, 0);
  EXPECT_TRUE(late_mark_shown());
  frame_of(0);
  frame_of(0);
  EXPECT_TRUE(late_mark_shown());
  // A later late frame that can raise the skip, then one on time, clears it.
  draw_count = 3;
  frame_of(2);
  frame_of(0);
  EXPECT_TRUE(corner_blank());
}

}  // namespace
