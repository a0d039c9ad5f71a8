// The one machine as a test or a monitor inspects it, and as a tool saves and restores it:
// every device's state, each of the type its own header gives it. This object holds them all;
// each device reaches its own part through the reference its header declares.
#pragma once

#include <cstdint>

#include "platform/pc98/display.h"
#include "platform/pc98/glyph_ram.h"
#include "platform/pc98/grcg.h"
#include "platform/pc98/keyboard.h"
#include "platform/pc98/mouse.h"
#include "platform/pc98/palette.h"
#include "platform/pc98/pic.h"
#include "platform/pc98/text_vram.h"

struct Pc98State {
  GraphicsState graphics;
  GrcgState grcg;
  PaletteState palette;
  TextState text;
  GlyphRamState glyphs;
  PicState master, slave;
  bool vsync_armed;  // a write to port 64h arms one interrupt at the next retrace
  MouseInterfaceState mouse;
  KeyboardState keyboard;
  uint8_t low_memory[0x600];  // 0000:0000..05FF, the vector area and BIOS work area
  bool interrupts_enabled;
};

Pc98State& pc98();  // the devices of the one machine
