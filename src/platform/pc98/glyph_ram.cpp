// The user-defined glyphs of the character generator, codes 7600h..767Fh and 7700h..777Fh,
// reached through ports: 68h (0Bh dot access on, 0Ah back to code access), A1h (second JIS
// byte), A3h (first JIS byte less 20h), A5h (bits 0..3 line, bit 5 left half, clear right
// half), A9h (the selected half-line, read or written). The data port answers only while
// dot access is on; any other code reads as blank and takes no writes, as the ROM would.
#include "platform/pc98/glyph_ram.h"

#include "platform/face/pc98.h"

namespace {

constexpr uint8_t DOT_ACCESS_ON = 0x0B;
constexpr uint8_t DOT_ACCESS_OFF = 0x0A;
constexpr uint8_t LINE_LEFT_HALF = 0x20;
constexpr uint8_t FIRST_USER_ROW = 0x76 - 0x20;

// The selected byte of the pattern store, or nullptr off the user glyphs.
uint8_t* selected_byte() {
  GlyphRamState& glyphs = glyph_ram_state;
  int row = glyphs.code_high - FIRST_USER_ROW;
  if (row < 0 || row > 1) return nullptr;
  int index = row * 128 + (glyphs.code_low & 0x7F);
  int half = (glyphs.line & LINE_LEFT_HALF) ? 0 : 1;
  return &glyphs.patterns[index][(glyphs.line & 0x0F) * 2 + half];
}

}  // namespace

// Distinct in every glyph and every byte, never blank, so a test can tell what it finds.
uint8_t glyph_power_on_byte(int index, int byte) {
  return static_cast<uint8_t>(index ^ (byte * 0x4D + 0x1B));
}

void glyph_ram_reset() {
  GlyphRamState& glyphs = glyph_ram_state;
  glyphs = GlyphRamState{};
  for (int index = 0; index < 256; ++index) {
    for (int byte = 0; byte < 32; ++byte) {
      glyphs.patterns[index][byte] = glyph_power_on_byte(index, byte);
    }
  }
}

void glyph_ram_write(uint16_t port, uint8_t value) {
  GlyphRamState& glyphs = glyph_ram_state;
  switch (port) {
    case PORT_MODE_FLIP_FLOP:
      if (value == DOT_ACCESS_ON) glyphs.dot_access = true;
      if (value == DOT_ACCESS_OFF) glyphs.dot_access = false;
      break;
    case PORT_CG_CODE_LOW: glyphs.code_low = value; break;
    case PORT_CG_CODE_HIGH: glyphs.code_high = value; break;
    case PORT_CG_LINE: glyphs.line = value; break;
    case PORT_CG_DATA:
      if (uint8_t* byte = glyphs.dot_access ? selected_byte() : nullptr) {
        *byte = value;
        ++glyphs.generation;
      }
      break;
  }
}

uint8_t glyph_ram_read(uint16_t port) {
  const GlyphRamState& glyphs = glyph_ram_state;
  if (port != PORT_CG_DATA || !glyphs.dot_access) return 0x00;
  const uint8_t* byte = selected_byte();
  return byte ? *byte : 0x00;
}
