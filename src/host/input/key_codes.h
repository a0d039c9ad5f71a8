// Which keys of the PC-9801 keyboard make a character: the key-sense code of the key that
// types it and whether SHIFT is held with it, for the keys that the host strikes on the
// player's behalf.
#pragma once

#include <cstdint>

#include "platform/face/pc98.h"

struct KeyStroke {
  uint8_t code;  // key-sense code: matrix group code >> 3, bit code & 7
  bool shift;
};

// The stroke that types `character` (ESC, RETURN, SPACE or a printable ASCII character), or
// false when no key of the main block types it.
bool key_stroke_for(uint8_t character, KeyStroke& stroke);
