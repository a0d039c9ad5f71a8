// The race clock, the big characters on the text screen over the race, the frame pace with
// its late-frame mark, and the objects of the course start.
#include "race/race_clock.h"

#include "graphics/palette.h"
#include "input/retrace.h"
#include "race/objects.h"
#include "race/race_geometry.h"
#include "text/text_screen.h"

RaceClockFields RaceClock;

// Position i of this text is drawn with the four glyphs 130 + 4i .. 133 + 4i of the font.
const char BigCharacterSet[] = "0123456789:;READYGOL! ";

namespace {

// A big character is 2 x 2 double-width glyphs: 4 text columns and 2 rows.
constexpr uint8_t FIRST_BIG_GLYPH = 130;
constexpr int16_t BIG_CHAR_COLUMNS = 4;

// Where the clock and the signal stand on the 80 x 25 text screen.
constexpr int16_t MINUTES_COLUMN = 40;
constexpr int16_t MINUTES_MARK_COLUMN = 48;
constexpr int16_t SECONDS_COLUMN = 52;
constexpr int16_t SECONDS_MARK_COLUMN = 60;
constexpr int16_t HUNDREDTHS_COLUMN = 64;
constexpr int16_t CLOCK_ROW = 0;
constexpr int16_t SIGNAL_COLUMN = 30;
constexpr int16_t SIGNAL_ROW = 10;

// The late-frame mark in the top-left cell.
constexpr uint8_t LATE_MARK = 0x21;
constexpr uint8_t BLANK = 0x20;

// The light of the scene changes at 0:29, 0:35 and 0:59 of every clock minute, each change a
// cross-fade of 16 steps of 16 frames.
constexpr int16_t FADE_PERIOD = 16;

void draw_minutes() {
  draw_big_number(MINUTES_COLUMN, CLOCK_ROW, ATTR_RED, RaceClock.minutes, 2, 1);
}
void draw_seconds() {
  draw_big_number(SECONDS_COLUMN, CLOCK_ROW, ATTR_RED, RaceClock.seconds, 2, 0);
}
void draw_hundredths() {
  draw_big_number(HUNDREDTHS_COLUMN, CLOCK_ROW, ATTR_RED, RaceClock.hundredths, 2, 0);
}

}  // namespace

void pace_frame(uint16_t frames) {
  const uint16_t late = frame_wait(frames);
  if (late != 0) {
    // Each late frame leaves one more of the farthest objects out, at most all of those the
    // frame just drawn had collected.
    draw_skip = static_cast<uint16_t>(draw_skip + 1);
    if (draw_skip > draw_count) draw_skip = draw_count;
    text_put_glyph(TextColumn{0}, TextRow{0}, ATTR_RED, LATE_MARK);
  } else if (draw_skip > 0) {
    // FAITHFUL F12: the mark is blanked only while objects are being left out, so a mark put
    // while the draw list was empty stays until a later late frame raises draw_skip.
    text_put_glyph(TextColumn{0}, TextRow{0}, ATTR_WHITE, BLANK);
    draw_skip = static_cast<uint16_t>(draw_skip - 1);
  }
}

void advance_clock(int16_t countdown, int16_t goal, int16_t start_below) {
  if (goal != 0) return;
  // FAITHFUL F18: the clock counts frames, two hundredths each, whatever the retrace rate.
  if (countdown < start_below)
    RaceClock.hundredths = static_cast<int16_t>(RaceClock.hundredths + 2);
  if (RaceClock.hundredths == 100) {
    RaceClock.hundredths = 0;
    RaceClock.seconds = static_cast<int16_t>(RaceClock.seconds + 1);
    if (RaceClock.seconds == 60) {
      RaceClock.seconds = 0;
      RaceClock.minutes = static_cast<int16_t>(RaceClock.minutes + 1);
      draw_minutes();
    }
    draw_seconds();
    if (RaceClock.seconds == 29) {
      start_fade(RacePalette1, RacePalette2, FADE_PERIOD);
    } else if (RaceClock.seconds == 35) {
      start_fade(RacePalette2, RacePalette3, FADE_PERIOD);
    } else if (RaceClock.seconds == 59) {
      start_fade(RacePalette3, RacePalette1, FADE_PERIOD);
    }
  }
  draw_hundredths();
}

void set_up_course_start() {
  // The course edges from the far end of the view to the start: kind 0 reaches left from
  // x = 0, kind 2 right from x = 624; the parity alternates their colours pair by pair.
  int16_t pair = 0;
  for (int16_t depth = FAR_DEPTH; depth >= 3 * ROW_SPACING;
       depth = static_cast<int16_t>(depth - ROW_SPACING), ++pair) {
    spawn_object(LEFT_EDGE_X, depth, 0, static_cast<int16_t>(pair % 2));
    spawn_object(column_x(ROW_COLUMNS - 1), depth, 2, static_cast<int16_t>(pair % 2));
  }
  // Two pairs of walls at the start whose inner ends stand at 272 and 352, so that the
  // skier at 320 starts between them.
  for (int16_t depth = 2 * ROW_SPACING; depth >= ROW_SPACING;
       depth = static_cast<int16_t>(depth - ROW_SPACING), ++pair) {
    spawn_object(START_X - 3 * COLUMN_WIDTH, depth, 0, static_cast<int16_t>(pair % 2));
    spawn_object(START_X + 2 * COLUMN_WIDTH, depth, 2, static_cast<int16_t>(pair % 2));
  }
  draw_big_char(MINUTES_MARK_COLUMN, CLOCK_ROW, ATTR_RED, ':');
  draw_big_char(SECONDS_MARK_COLUMN, CLOCK_ROW, ATTR_RED, ';');
  draw_minutes();
  draw_seconds();
  draw_hundredths();
}

void show_start_signal(int16_t count) {
  const char* text = nullptr;
  if (count == COUNTDOWN_START) {
    text = "READY";
  } else if (count == GO_COUNT) {
    text = " GO! ";
  } else if (count == 1) {
    text = "     ";
  }
  if (text != nullptr) draw_big_string(SIGNAL_COLUMN, SIGNAL_ROW, ATTR_RED, text);
}

int16_t big_char_index(const char* text, char c) {
  for (int16_t i = 0; text[i] != '\0'; ++i) {
    if (text[i] == c) return i;
  }
  return -1;
}

void draw_big_char(int16_t column, int16_t row, uint16_t attribute, char c) {
  const int16_t i = big_char_index(BigCharacterSet, c);
  if (i < 0) return;
  const auto code = static_cast<uint8_t>(FIRST_BIG_GLYPH + 4 * i);
  const TextColumn left{column};
  const TextColumn right{static_cast<int16_t>(column + 2)};
  const TextRow top{row};
  const TextRow below{static_cast<int16_t>(row + 1)};
  text_put_glyph(left, top, attribute, code);
  text_put_glyph(right, top, attribute, static_cast<uint8_t>(code + 1));
  text_put_glyph(left, below, attribute, static_cast<uint8_t>(code + 2));
  text_put_glyph(right, below, attribute, static_cast<uint8_t>(code + 3));
}

void draw_big_string(int16_t column, int16_t row, uint16_t attribute, const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    draw_big_char(column, row, attribute, *c);
    column = static_cast<int16_t>(column + BIG_CHAR_COLUMNS);
  }
}

void draw_big_number(int16_t column, int16_t row, uint16_t attribute, int16_t value, int16_t digits,
                     int16_t blank_leading) {
  // Right-aligned: the last digit first; only the lowest `digits` digits show.
  auto c = static_cast<int16_t>(column + BIG_CHAR_COLUMNS * digits - BIG_CHAR_COLUMNS);
  for (int16_t n = 0; n < digits; ++n) {
    const auto d = static_cast<int16_t>(value % 10);
    value = static_cast<int16_t>(value / 10);
    if (value == 0 && d == 0 && blank_leading == 1) {
      draw_big_char(c, row, attribute, ' ');
    } else {
      draw_big_char(c, row, attribute, static_cast<char>('0' + d));
    }
    c = static_cast<int16_t>(c - BIG_CHAR_COLUMNS);
  }
}
