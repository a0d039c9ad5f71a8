// Shift-JIS as MS-DOS on the PC-9801 takes it: which bytes open a two-byte character, how a
// pair maps to its JIS code, and the text VRAM words of a double-width character.
#pragma once

#include <cstdint>

// Lead bytes: 81h..9Fh and E0h..FCh. Every other byte stands alone.
inline bool sjis_is_lead(uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Trail bytes: 40h..7Eh and 80h..FCh.
inline bool sjis_is_trail(uint8_t byte) {
  return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

// The JIS code (first byte high) of a valid lead/trail pair.
uint16_t sjis_to_jis(uint8_t lead, uint8_t trail);

// The character words of a double-width character: the left cell holds the second JIS byte
// high and the first less 20h low; the right cell is the same word with bit 7 set, which the
// character generator reads as "right half".
inline uint16_t jis_left_cell(uint16_t jis) {
  return static_cast<uint16_t>(((jis & 0xFF) << 8) | ((jis >> 8) - 0x20));
}
inline uint16_t jis_right_cell(uint16_t jis) {
  return static_cast<uint16_t>(jis_left_cell(jis) | 0x80);
}
