#include "platform/dos/console.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/host_echo.h"
#include "platform/dos/shift_jis.h"
#include "platform/pc98/state.h"

namespace {

constexpr int COLUMNS = 80;
constexpr int ROWS = 25;
constexpr uint8_t ATTRIBUTE_WHITE = 0xE1;  // shown, green + red + blue
constexpr uint16_t BLANK = 0x0020;
constexpr int MAX_PARAMETERS = 8;
constexpr int MAX_PARAMETER = 9999;

enum class Parse : uint8_t {
  text,
  trail,     // a Shift-JIS lead byte came; its second byte is next
  escape,    // ESC came
  skip,      // the remaining bytes of a two-byte escape form that the console ignores
  sequence,  // ESC [ came: parameters up to the final byte
};

struct Parser {
  Parse state = Parse::text;
  uint8_t lead = 0;
  uint8_t skip_left = 0;
  uint8_t marker = 0;     // the private marker after ESC [, such as '>'
  bool malformed = false; // an intermediate byte or a late marker: the sequence is ignored
  bool parameter_seen = false;
  int count = 0;          // parameters so far, the one being read included
  int parameters[MAX_PARAMETERS] = {};
};

ConsoleState console_state;
Parser parser;

// While the function-key line shows, it takes the last row and the console scrolls above it.
int last_row() { return console_state.function_keys_hidden ? ROWS - 1 : ROWS - 2; }

bool is_right_half(uint16_t cell) { return (cell >> 8) != 0 && (cell & 0x80) != 0; }

void clear_cells(int first, int count) {
  TextState& text = pc98().text;
  std::fill_n(text.cells + first, count, BLANK);
  std::fill_n(text.attributes + first, count, static_cast<uint16_t>(console_state.attribute));
}

// Moves rows 1..bottom up by one and blanks row `bottom`.
void scroll_up(int bottom) {
  TextState& text = pc98().text;
  int moved = bottom * COLUMNS;
  std::memmove(text.cells, text.cells + COLUMNS, moved * sizeof text.cells[0]);
  std::memmove(text.attributes, text.attributes + COLUMNS, moved * sizeof text.attributes[0]);
  clear_cells(moved, COLUMNS);
}

void line_feed() {
  if (console_state.row >= last_row()) {
    scroll_up(last_row());
    console_state.row = static_cast<uint8_t>(last_row());
  } else {
    ++console_state.row;
  }
}

void advance(int cells) {
  console_state.column = static_cast<uint8_t>(console_state.column + cells);
  if (console_state.column >= COLUMNS) {
    console_state.column = 0;
    line_feed();
  }
}

// Writes one or two cells at the cursor. A double-width character half overwritten on
// either side would show half a glyph: its other half becomes a blank.
void put_cells(const uint16_t* words, int count) {
  TextState& text = pc98().text;
  int at = console_state.row * COLUMNS + console_state.column;
  if (is_right_half(text.cells[at]) && at > 0) {
    text.cells[at - 1] = BLANK;
  }
  for (int i = 0; i < count; ++i) {
    text.cells[at + i] = words[i];
    text.attributes[at + i] = console_state.attribute;
  }
  int after = at + count;
  if (after < ROWS * COLUMNS && is_right_half(text.cells[after])) {
    text.cells[after] = BLANK;
  }
}

void put_single(uint8_t byte) {
  uint16_t word = byte;
  put_cells(&word, 1);
  echo_character(&byte, 1, console_state.function_keys_hidden);
  advance(1);
}

void put_double(uint8_t lead, uint8_t trail) {
  // A double-width character never straddles two rows: from the last column it starts the
  // next row.
  if (console_state.column == COLUMNS - 1) {
    console_state.column = 0;
    line_feed();
  }
  uint16_t jis = sjis_to_jis(lead, trail);
  uint16_t words[2] = {jis_left_cell(jis), jis_right_cell(jis)};
  put_cells(words, 2);
  uint8_t bytes[2] = {lead, trail};
  echo_character(bytes, 2, console_state.function_keys_hidden);
  advance(2);
}

void clear_screen() {
  echo_break_line();
  clear_cells(0, ROWS * COLUMNS);
  console_state.row = 0;
  console_state.column = 0;
}

void place_cursor(int row, int column) {
  echo_break_line();
  row = std::clamp(row, 1, last_row() + 1);
  column = std::clamp(column, 1, COLUMNS);
  console_state.row = static_cast<uint8_t>(row - 1);
  console_state.column = static_cast<uint8_t>(column - 1);
}

void set_function_key_line(bool hidden) {
  if (!hidden) {
    echo_break_line();
  }
  // The line takes its row back: a cursor standing there moves up with the screen.
  if (!hidden && console_state.row == ROWS - 1) {
    scroll_up(ROWS - 1);
    console_state.row = ROWS - 2;
  }
  console_state.function_keys_hidden = hidden;
}

// ESC [ 30..37 m in ANSI order (bit 0 red, bit 1 green, bit 2 blue) onto the PC-9801
// attribute's colour bits (bit 5 blue, bit 6 red, bit 7 green).
uint8_t colour_bits(int ansi) {
  return static_cast<uint8_t>(((ansi & 1) ? 0x40 : 0) | ((ansi & 2) ? 0x80 : 0) |
                              ((ansi & 4) ? 0x20 : 0));
}

void select_graphic_rendition() {
  for (int i = 0; i < parser.count; ++i) {
    int value = parser.parameters[i];
    if (value == 0) {
      console_state.attribute = ATTRIBUTE_WHITE;
    } else if (value >= 30 && value <= 37) {
      console_state.attribute =
          static_cast<uint8_t>((console_state.attribute & 0x1F) | colour_bits(value - 30));
    }
  }
}

void run_sequence(uint8_t final) {
  if (parser.malformed) {
    return;
  }
  const int* p = parser.parameters;
  if (parser.marker == 0) {
    switch (final) {
      case 'J':
        if (p[0] == 2) {
          clear_screen();
        }
        break;
      case 'm':
        select_graphic_rendition();
        break;
      case 'H':
      case 'f':
        place_cursor(p[0], parser.count > 1 ? p[1] : 1);
        break;
      default:
        break;
    }
  } else if (parser.marker == '>' && (final == 'h' || final == 'l')) {
    bool set = final == 'h';
    for (int i = 0; i < parser.count; ++i) {
      if (p[i] == 1) {
        set_function_key_line(set);
      } else if (p[i] == 5) {
        console_state.cursor_hidden = set;
      }
    }
  }
}

void start_sequence() {
  parser = Parser{};
  parser.state = Parse::sequence;
  parser.count = 1;
}

// Returns false when the byte does not belong to the sequence, which then ends unexecuted.
bool sequence_byte(uint8_t byte) {
  if (byte >= '0' && byte <= '9') {
    int& value = parser.parameters[parser.count - 1];
    value = std::min(value * 10 + (byte - '0'), MAX_PARAMETER);
    parser.parameter_seen = true;
  } else if (byte == ';') {
    if (parser.count < MAX_PARAMETERS) {
      ++parser.count;
    } else {
      parser.malformed = true;
    }
    parser.parameter_seen = true;
  } else if (byte >= 0x3C && byte <= 0x3F && !parser.parameter_seen && parser.marker == 0) {
    parser.marker = byte;
  } else if (byte >= 0x20 && byte <= 0x3F) {
    parser.malformed = true;  // intermediates, ':' and late markers: no form the console knows
  } else if (byte >= 0x40 && byte <= 0x7E) {
    parser.state = Parse::text;
    run_sequence(byte);
  } else {
    parser.state = Parse::text;
    return false;
  }
  return true;
}

void text_byte(uint8_t byte) {
  switch (byte) {
    case 0x1B:
      parser.state = Parse::escape;
      return;
    case '\r':
      console_state.column = 0;
      return;
    case '\n':
      echo_line_end(console_state.function_keys_hidden);
      line_feed();
      return;
    case '\b':
      if (console_state.column > 0) {
        --console_state.column;
      }
      return;
    default:
      break;
  }
  if (byte < 0x20 || byte == 0x7F) {
    return;  // the other control codes show nothing
  }
  if (sjis_is_lead(byte)) {
    parser.lead = byte;
    parser.state = Parse::trail;
    return;
  }
  put_single(byte);
}

void console_byte(uint8_t byte) {
  switch (parser.state) {
    case Parse::text:
      text_byte(byte);
      return;
    case Parse::trail:
      parser.state = Parse::text;
      if (sjis_is_trail(byte)) {
        put_double(parser.lead, byte);
      } else {
        text_byte(byte);  // a lead byte without its partner is dropped
      }
      return;
    case Parse::escape:
      parser.state = Parse::text;
      if (byte < 0x20) {
        text_byte(byte);  // ESC again starts afresh; a control code does its work
      } else if (byte == '[') {
        start_sequence();
      } else if (byte == '=') {
        parser.state = Parse::skip;  // ESC = row column: two more bytes
        parser.skip_left = 2;
      } else if (byte == '(' || byte == ')') {
        parser.state = Parse::skip;  // a character-set choice: one more byte
        parser.skip_left = 1;
      }
      return;
    case Parse::skip:
      if (--parser.skip_left == 0) {
        parser.state = Parse::text;
      }
      return;
    case Parse::sequence:
      if (!sequence_byte(byte)) {
        text_byte(byte);
      }
      return;
  }
}

}  // namespace

ConsoleState& console() { return console_state; }

void console_reset(const MachineConfig& config) {
  parser = Parser{};
  console_state = ConsoleState{};
  console_state.attribute = ATTRIBUTE_WHITE;
  echo_reset(config.host_stdout, config.host_stderr);
  clear_cells(0, ROWS * COLUMNS);
}

void console_end_of_process() {
  parser = Parser{};
  echo_break_line();
  echo_flush();
}

void console_write(const uint8_t* bytes, size_t count, bool text_mode) {
  for (size_t i = 0; i < count; ++i) {
    if (text_mode && bytes[i] == '\n') {
      console_byte('\r');
    }
    console_byte(bytes[i]);
  }
  echo_flush();
}
