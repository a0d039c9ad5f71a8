// The text screen: 80 cells a row, one character word per cell at A000h and its attribute word
// 2000h bytes further, at A200h. The program writes its own double-width glyphs there
// directly; the console layer talks to DOS.
#include "text/text_screen.h"

#include <cstring>

#include "platform/face/cpu.h"
#include "platform/face/dos.h"

namespace {

// A cell word with a non-zero high byte is half of a double-width character; bit 7 of its low
// byte marks the right half.
constexpr uint16_t RIGHT_HALF = 0x0080;
constexpr uint16_t SINGLE_WIDTH_SPACE = 0x0020;

// Character byte b stands for user glyph b: JIS 7600h + b below 80h, 7700h + (b - 80h) from
// 80h on. The left cell holds the second JIS byte high and the first byte less 20h low.
uint16_t left_cell_word(uint8_t code) {
  const uint16_t first = code < 0x80 ? 0x76 : 0x77;
  const uint16_t second = code & 0x7F;
  return static_cast<uint16_t>(second << 8 | (first - 0x20));
}

// Writes the glyph into cells i and i + 1; returns the cell after it.
uint16_t put_glyph_at(uint16_t cell, uint16_t attr, uint8_t code) {
  const uint16_t offset = static_cast<uint16_t>(2 * cell);
  const uint16_t left = left_cell_word(code);
  poke(TEXT_SEGMENT, offset, left);
  poke(TEXT_SEGMENT, static_cast<uint16_t>(offset + 2), left | RIGHT_HALF);
  poke(ATTRIBUTE_SEGMENT, offset, attr);
  poke(ATTRIBUTE_SEGMENT, static_cast<uint16_t>(offset + 2), attr);
  // The right half of a double-width character whose left half was just overwritten would
  // show a stray half glyph: it becomes a space.
  const uint16_t after = static_cast<uint16_t>(offset + 4);
  const uint16_t next = peek(TEXT_SEGMENT, after);
  if ((next >> 8) != 0 && (next & RIGHT_HALF) != 0) poke(TEXT_SEGMENT, after, SINGLE_WIDTH_SPACE);
  return static_cast<uint16_t>(cell + 2);
}

// The console's cursor sequence; con_locate writes the row into bytes 2-3 and the column into
// bytes 5-6, both 1-based.
constexpr char CursorTemplate[9] = "\x1b[00;00H";

constexpr const char* ColourSequences[8] = {
    "\x1b[30m", "\x1b[34m", "\x1b[31m", "\x1b[35m", "\x1b[32m", "\x1b[36m", "\x1b[33m", "\x1b[37m",
};

void put_two_digits(char* sequence, uint8_t value) {
  // FAITHFUL F16: the tens digit is '0' plus value / 10, so positions from 99 on give characters
  // after '9'; every caller stays far below.
  sequence[0] = static_cast<char>('0' + value / 10);
  sequence[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

// A row counts by its low byte only.
void text_put_glyph(TextColumn col, TextRow row, uint16_t attr, uint8_t code) {
  put_glyph_at(static_cast<uint16_t>((row.value & 0xFF) * TEXT_COLUMNS + col.value), attr, code);
}

// No clipping: a string that runs past column 79 goes on in the next row.
void text_put_string(TextColumn col, TextRow row, uint16_t attr, const char* s) {
  uint16_t cell = static_cast<uint16_t>((row.value & 0xFF) * TEXT_COLUMNS + col.value);
  for (; *s != '\0'; ++s) cell = put_glyph_at(cell, attr, static_cast<uint8_t>(*s));
}

void con_putc(uint8_t c) {
  REGS regs{};
  regs.h.al = c;
  int86(INT_FAST_PUTCHAR, &regs, &regs);
}

void con_puts(const char* s) {
  for (; *s != '\0'; ++s) con_putc(static_cast<uint8_t>(*s));
}

void con_locate(uint8_t col, uint8_t row) {
  char sequence[sizeof CursorTemplate];
  std::memcpy(sequence, CursorTemplate, sizeof sequence);
  put_two_digits(sequence + 2, static_cast<uint8_t>(row + 1));
  put_two_digits(sequence + 5, static_cast<uint8_t>(col + 1));
  con_puts(sequence);
}

// Colour index i has the attribute's colour bits: bit 0 blue, bit 1 red, bit 2 green.
void con_color(int16_t index) {
  if (static_cast<uint16_t>(index) > 7) return;
  con_puts(ColourSequences[index]);
}

void text_clear_screen() { dos_printf("\x1b[2J"); }
