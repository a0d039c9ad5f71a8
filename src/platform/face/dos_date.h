// The date as DOS keeps it: what the game asks of function 2Ah and what the host sets the
// machine's calendar to.
#pragma once

#include <cstdint>

struct DosDate {
  uint16_t year;  // 1980..2099
  uint8_t month;  // 1..12
  uint8_t day;    // 1..31
};
