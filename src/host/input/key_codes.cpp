// The keys of the PC-9801's main block and the characters they type, alone and with SHIFT.
#include "host/input/key_codes.h"

#include "platform/machine.h"

namespace {

// The main block of the keyboard, by key-sense code: what each key types alone and with
// SHIFT (0 where it types nothing). Letters type lower case alone; CAPS is not modelled.
// 0x0D is the yen key, which types 5Ch; 0x33 is the "ro" key, which types an underscore.
struct KeyCaps {
  uint8_t code;
  char plain, shifted;
};

const KeyCaps MainBlock[] = {
    {0x01, '1', '!'}, {0x02, '2', '"'}, {0x03, '3', '#'}, {0x04, '4', '$'},
    {0x05, '5', '%'}, {0x06, '6', '&'}, {0x07, '7', '\''}, {0x08, '8', '('},
    {0x09, '9', ')'}, {0x0A, '0', 0},   {0x0B, '-', '='}, {0x0C, '^', '~'},
    {0x0D, '\\', '|'}, {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'}, {0x15, 'y', 'Y'}, {0x16, 'u', 'U'},
    {0x17, 'i', 'I'}, {0x18, 'o', 'O'}, {0x19, 'p', 'P'}, {0x1A, '@', '`'},
    {0x1B, '[', '{'}, {0x1D, 'a', 'A'}, {0x1E, 's', 'S'}, {0x1F, 'd', 'D'},
    {0x20, 'f', 'F'}, {0x21, 'g', 'G'}, {0x22, 'h', 'H'}, {0x23, 'j', 'J'},
    {0x24, 'k', 'K'}, {0x25, 'l', 'L'}, {0x26, ';', '+'}, {0x27, ':', '*'},
    {0x28, ']', '}'}, {0x29, 'z', 'Z'}, {0x2A, 'x', 'X'}, {0x2B, 'c', 'C'},
    {0x2C, 'v', 'V'}, {0x2D, 'b', 'B'}, {0x2E, 'n', 'N'}, {0x2F, 'm', 'M'},
    {0x30, ',', '<'}, {0x31, '.', '>'}, {0x32, '/', '?'}, {0x33, '_', 0},
};

}  // namespace

bool key_stroke_for(uint8_t character, KeyStroke& stroke) {
  switch (character) {
    case CHAR_ESC: stroke = {KEY_ESC, false}; return true;
    case CHAR_RETURN: stroke = {KEY_RETURN, false}; return true;
    case CHAR_SPACE: stroke = {KEY_SPACE, false}; return true;
    default: break;
  }
  for (const KeyCaps& caps : MainBlock) {
    if (caps.plain == static_cast<char>(character)) {
      stroke = {caps.code, false};
      return true;
    }
    if (caps.shifted != 0 && caps.shifted == static_cast<char>(character)) {
      stroke = {caps.code, true};
      return true;
    }
  }
  return false;
}
