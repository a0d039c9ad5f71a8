// The graphics display as a whole: its two pages of four planes, the page the monitor shows
// and the page the processor reaches (ports A4h and A6h), the colour mode (port 6Ah) and what
// the CRT BIOS and the GDC set of the picture.
#pragma once

#include <cstdint>

struct GraphicsState {
  uint8_t planes[2][4][32768];  // page, plane B R G I, byte offset (400 lines of 80 bytes)
  uint8_t display_page;         // port A4h
  uint8_t draw_page;            // port A6h
  bool shown;                   // CRT BIOS 40h/41h
  bool analog;                  // port 6Ah bit 0
  uint8_t mode;                 // CRT BIOS 42h CH
  uint8_t lines_per_row;        // GDC command 4Bh parameter + 1: display lines per VRAM line
};
// This device's part of the one machine (state.h), which holds it.
extern GraphicsState& graphics_state;

void display_reset();
void display_page_write(uint16_t port, uint8_t value);
void colour_mode_write(uint8_t value);
