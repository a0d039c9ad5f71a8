#include "platform/dos/shift_jis.h"

uint16_t sjis_to_jis(uint8_t lead, uint8_t trail) {
  // Each lead byte covers two JIS rows: trail bytes below 9Fh the odd row, from 9Fh the even.
  // Lead bytes E0h and up continue after the gap A0h..DFh of the half-width katakana.
  int row_pair = lead - (lead >= 0xE0 ? 0xB0 : 0x70);
  int first, second;
  if (trail >= 0x9F) {
    first = row_pair * 2;
    second = trail - 0x7E;
  } else {
    first = row_pair * 2 - 1;
    second = trail - (trail >= 0x80 ? 0x20 : 0x1F);
  }
  return static_cast<uint16_t>((first << 8) | second);
}
