// The analog palette of 16 entries, reached through ports A8h..AEh.
#pragma once

#include <cstdint>

struct PaletteState {
  uint8_t index;                         // port A8h
  uint8_t green[16], red[16], blue[16];  // 0..15
  uint32_t generation;                   // counts writes, so a host rebuilds its lookup
};
// This device's part of the one machine (state.h), which holds it.
extern PaletteState& palette_state;

void palette_reset();
void palette_write(uint16_t port, uint8_t value);
uint8_t palette_read(uint16_t port);
