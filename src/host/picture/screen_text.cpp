// The text screen as text: each cell's character through the glyph RAM or the ROM.
#include "host/picture/screen_text.h"

#include "host/picture/char_rom.h"
#include "host/picture/glyph_text.h"
#include "platform/machine.h"
#include "platform/face/pc98.h"

namespace {

// The low seven bits of the word plus 20h make the code's first byte and the high byte its second:
// 2204h gives 2422h. Bit 7, which marks a right half, is masked off, so either half gives the same
// character.
void append_double(std::string& line, uint16_t word) {
  uint8_t first = static_cast<uint8_t>((word & 0x7F) + 0x20);
  uint8_t second = static_cast<uint8_t>(word >> 8);
  if (first == 0x76 || first == 0x77) {
    // Word 0557h has first byte 77h and second 05h, so glyph 128 + 5 = 133; the mask keeps the
    // index below 256.
    const int glyph = (first - 0x76) * 128 + (second & 0x7F);
    const std::optional<std::string>& shows = font_glyph_texts()[static_cast<size_t>(glyph)];
    line += shows ? *shows : ".";
    return;
  }
  uint32_t unicode = rom_double_unicode(static_cast<uint16_t>(first << 8 | second));
  append_utf8(line, unicode == 0 ? static_cast<uint32_t>('.') : unicode);
}

}  // namespace

std::string screen_text() {
  const TextState& text = pc98().text;
  std::string result;
  for (int row = 0; row < TEXT_ROWS; ++row) {
    std::string line;
    for (int column = 0; column < TEXT_COLUMNS; ++column) {
      int cell = row * TEXT_COLUMNS + column;
      uint16_t word = text.cells[cell];
      bool secret = (text.attributes[cell] & 0x01) == 0;
      bool left_half = (word & 0xFF00) != 0 && (word & 0x80) == 0;
      // Skipped before the secret test, so a secret pair gives one space, decided by its left
      // cell's attribute alone.
      if (left_half && column + 1 < TEXT_COLUMNS) ++column;  // the pair reads as one
      if (secret) {
        line += ' ';
      } else if ((word & 0xFF00) != 0) {
        append_double(line, word);
      } else if (word == 0) {
        line += ' ';
      } else {
        uint32_t unicode = rom_single_unicode(static_cast<uint8_t>(word));
        append_utf8(line, unicode == 0 ? static_cast<uint32_t>('.') : unicode);
      }
    }
    // On a blank row the search gives npos, and npos + 1 wraps to 0, which erases the whole line.
    line.erase(line.find_last_not_of(' ') + 1);
    // Blank rows still end in a newline: is_shot_text counts exactly 25.
    result += line + "\n";
  }
  return result;
}
