// The user-defined glyphs of the character generator: codes 7600h..767Fh and 7700h..777Fh.
#pragma once

#include <cstdint>

struct GlyphRamState {
  uint8_t patterns[256][32];    // index (code high byte - 76h) x 128 + low byte; 16 lines of
                                // left byte, right byte
  bool dot_access;              // port 68h 0Bh / 0Ah
  uint8_t code_low, code_high;  // ports A1h, A3h (high byte already less 20h)
  uint8_t line;                 // port A5h: bits 0..3 line, bit 5 left half
  uint32_t generation;          // counts writes
};
// This device's part of the one machine (state.h), which holds it.
extern GlyphRamState& glyph_ram_state;

// What the glyph RAM holds at power-on, so that a test can tell a restored glyph from a lost one.
uint8_t glyph_power_on_byte(int index, int byte);

void glyph_ram_reset();
void glyph_ram_write(uint16_t port, uint8_t value);
uint8_t glyph_ram_read(uint16_t port);
