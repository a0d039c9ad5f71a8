// The analog palette: port A8h selects one of the 16 entries, AAh, ACh and AEh set its
// green, red and blue intensity (4 bits each).
#include "platform/pc98/palette.h"

#include "platform/face/pc98.h"

namespace {

// The BIOS's colours at power-on: 0..7 the digital colours at half intensity, 8 a dark
// grey, 9..15 the digital colours at full intensity.
uint8_t power_on_level(int index, int colour_bit) {
  if (index == 8) return 4;
  if (!(index & colour_bit)) return 0;
  return index < 8 ? 7 : 15;
}

}  // namespace

void palette_reset() {
  PaletteState& palette = palette_state;
  palette = PaletteState{};
  for (int i = 0; i < 16; ++i) {
    palette.blue[i] = power_on_level(i, 1);
    palette.red[i] = power_on_level(i, 2);
    palette.green[i] = power_on_level(i, 4);
  }
}

void palette_write(uint16_t port, uint8_t value) {
  PaletteState& palette = palette_state;
  uint8_t level = value & 0x0F;
  switch (port) {
    case PORT_PALETTE_INDEX: palette.index = value & 0x0F; return;
    case PORT_PALETTE_GREEN: palette.green[palette.index] = level; break;
    case PORT_PALETTE_RED: palette.red[palette.index] = level; break;
    case PORT_PALETTE_BLUE: palette.blue[palette.index] = level; break;
  }
  ++palette.generation;
}

uint8_t palette_read(uint16_t port) {
  const PaletteState& palette = palette_state;
  switch (port) {
    case PORT_PALETTE_INDEX: return palette.index;
    case PORT_PALETTE_GREEN: return palette.green[palette.index];
    case PORT_PALETTE_RED: return palette.red[palette.index];
    case PORT_PALETTE_BLUE: return palette.blue[palette.index];
  }
  return 0xFF;
}
