// The race watch: a few cells of text VRAM a retrace, the ranking's rows once a race.
#include "host/script/race_watch.h"

#include <cstring>

#include "host/picture/glyph_text.h"
#include "host/picture/screen_text.h"
#include "platform/machine.h"

namespace {

constexpr int TEXT_COLUMNS = 80;
constexpr int FIRST_BIG_GLYPH = 130;
constexpr int BIG_BLANK_INDEX = 21;  // the blank among the big characters
constexpr int BIG_COLON_INDEX = 10, BIG_SEMICOLON_INDEX = 11;
constexpr int CLOCK_ROW = 0;
constexpr int ClockDigitColumns[6] = {40, 44, 52, 56, 64, 68};
constexpr int MINUTES_MARK_COLUMN = 48, SECONDS_MARK_COLUMN = 60;
constexpr int FIRST_PLACE_ROW = 8;
constexpr int LIST_COLUMN = 5;
constexpr int TITLE_ROW = 4;

// The character code a cell shows: a glyph of the game's font (codes 7600h + b and 7700h + b
// - 80h) as b, a one-byte character of the ROM as itself; -1 for anything else.
int cell_code(int row, int column) {
  const uint16_t word = pc98().text.cells[row * TEXT_COLUMNS + column];
  if ((word & 0xFF00) == 0) return word == 0 ? ' ' : word;
  const int first = (word & 0x7F) + 0x20;
  if (first != 0x76 && first != 0x77) return -1;
  return (first - 0x76) * 128 + ((word >> 8) & 0x7F);
}

// The text printed from `column` on, one character every two columns.
bool shows(int row, int column, const char* text) {
  for (int i = 0; text[i] != '\0'; ++i) {
    if (cell_code(row, column + 2 * i) != static_cast<uint8_t>(text[i])) return false;
  }
  return true;
}

// The index of the big character whose top-left glyph stands at the cell; -1 for none.
int big_character(int column) {
  const int code = cell_code(CLOCK_ROW, column) - FIRST_BIG_GLYPH;
  return code >= 0 && code % 4 == 0 ? code / 4 : -1;
}

int digit(char c) { return c >= '0' && c <= '9' ? c - '0' : c == ' ' ? 0 : -1; }

// The row of place `place` (1..10) as its characters: 33 of them, "%2d%c %10s %2dr%02ds%02d
// %8s" as the list prints it.
std::vector<int> place_row(int place) {
  std::vector<int> codes;
  for (int k = 0; k < 33; ++k)
    codes.push_back(cell_code(FIRST_PLACE_ROW + place - 1, LIST_COLUMN + 2 * k));
  return codes;
}

// The time of a row, in hundredths; -1 when it reads as none.
int64_t row_time(const std::vector<int>& codes) {
  auto c = [&](size_t k) {
    return static_cast<char>(codes[k] >= 0 && codes[k] < 128 ? codes[k] : 0);
  };
  const int m1 = digit(c(15)), m0 = digit(c(16)), s1 = digit(c(18)), s0 = digit(c(19));
  const int h1 = digit(c(21)), h0 = digit(c(22));
  if (m1 < 0 || m0 < 0 || s1 < 0 || s0 < 0 || h1 < 0 || h0 < 0 || c(17) != 'r' || c(20) != 's')
    return -1;
  return (m1 * 10 + m0) * 6000 + (s1 * 10 + s0) * 100 + h1 * 10 + h0;
}

// Characters of a row as the font's table shows them, the blanks at the end left off.
std::string row_text(const std::vector<int>& codes, size_t first, size_t count) {
  std::string text;
  for (size_t k = first; k < first + count; ++k) {
    const int code = codes[k];
    const auto& shown = code >= 0 && code < 256 ? font_glyph_texts()[static_cast<size_t>(code)]
                                                : std::optional<std::string>{};
    text += shown ? *shown : ".";
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

bool read_race_clock(uint32_t& hundredths) {
  if (big_character(MINUTES_MARK_COLUMN) != BIG_COLON_INDEX ||
      big_character(SECONDS_MARK_COLUMN) != BIG_SEMICOLON_INDEX) {
    return false;
  }
  int digits[6];
  for (int i = 0; i < 6; ++i) {
    const int index = big_character(ClockDigitColumns[i]);
    if (index == BIG_BLANK_INDEX && i < 2) {  // no minutes show as blanks
      digits[i] = 0;
    } else if (index >= 0 && index <= 9) {
      digits[i] = index;
    } else {
      return false;
    }
  }
  hundredths = static_cast<uint32_t>((digits[0] * 10 + digits[1]) * 6000 +
                                     (digits[2] * 10 + digits[3]) * 100 + digits[4] * 10 +
                                     digits[5]);
  return true;
}

void RaceWatch::note_file(const std::string& name) {
  if (name.rfind("TALMORIX.", 0) == 0) return;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && name.substr(dot) == ".SCR") return;
  last_course_ = name;
}

void RaceWatch::end_race(bool finished) {
  RaceClaim claim;
  claim.course = course_;
  claim.finished = finished;
  if (finished) {
    claim.hundredths = clock_;
    if (grid_seen_) {
      for (int place = 10; place >= 1; --place) {
        const std::vector<int> codes = place_row(place);
        if (row_time(codes) != clock_) continue;
        claim.rank = place;
        claim.name = row_text(codes, 4, 10);
        claim.date = row_text(codes, 25, 8);
        break;
      }
    }
    const std::string screen = screen_text();
    size_t at = 0;
    for (int row = 0; row < TITLE_ROW && at != std::string::npos; ++row)
      at = screen.find('\n', at) + 1;
    std::string title = screen.substr(at, screen.find('\n', at) - at);
    title.erase(0, title.find_first_not_of(' '));
    claim.title = title;
  }
  ended_.push_back(claim);
  state_ = State::idle;
  grid_seen_ = false;
}

void RaceWatch::look() {
  uint32_t clock = 0;
  switch (state_) {
    case State::idle:
    case State::ended:
      if (read_race_clock(clock)) {
        if (state_ == State::ended) end_race(false);  // a race again: the last one was aborted
        state_ = State::racing;
        course_ = last_course_;
        clock_ = clock;
      } else if (state_ == State::ended && shows(2, 21, "SCORE RANKING TOP 10")) {
        state_ = State::ranking;
      }
      break;
    case State::racing:
      if (read_race_clock(clock)) {
        clock_ = clock;
      } else {
        state_ = State::ended;
      }
      break;
    case State::ranking:
      if (shows(19, 23, "!\"#") && shows(20, 21, "3")) grid_seen_ = true;
      if (shows(20, 15, "PUSH MOUSE BUTTON TO TITLE")) end_race(true);
      break;
  }
}

void RaceWatch::finish() {
  if (state_ != State::idle) end_race(false);
}

std::vector<RaceClaim> RaceWatch::take() {
  std::vector<RaceClaim> claims;
  claims.swap(ended_);
  return claims;
}
