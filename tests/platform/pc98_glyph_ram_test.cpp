// The user-glyph RAM behind the character generator's ports.
#include <gtest/gtest.h>

#include "platform/face/cpu.h"
#include "support/machine_fixture.h"

namespace {

// These tests drive a character's dot pattern through I/O ports and check it against the machine's
// own glyph state. A code is selected first, then each of 16 lines is addressed as two half-line
// bytes before the data port is used. Both transfer helpers turn dot access on before selecting
// and off before returning, so each call starts fresh and the last test can rely on it being off.
void select(uint16_t code) {
  outp(0xA1, static_cast<uint8_t>(code));
  outp(0xA3, static_cast<uint8_t>((code >> 8) - 0x20));
}

// Bytes in glyph order: each line's left half, then its right half.
void read_glyph(uint16_t code, uint8_t (&pattern)[32]) {
  // Port 68h takes 0Bh to open dot access and 0Ah to close it.
  outp(0x68, 0x0B);
  select(code);
  for (int line = 0; line < 16; ++line) {
    outp(0xA5, static_cast<uint8_t>(line));
    pattern[2 * line + 1] = inp(0xA9);
    outp(0xA5, static_cast<uint8_t>(line | 0x20));
    pattern[2 * line] = inp(0xA9);
  }
  outp(0x68, 0x0A);
}

void write_glyph(uint16_t code, const uint8_t (&pattern)[32], bool dot_access = true) {
  outp(0x68, dot_access ? 0x0B : 0x0A);
  select(code);
  for (int line = 0; line < 16; ++line) {
    outp(0xA5, static_cast<uint8_t>(line | 0x20));
    outp(0xA9, pattern[2 * line]);
    outp(0xA5, static_cast<uint8_t>(line));
    outp(0xA9, pattern[2 * line + 1]);
  }
  outp(0x68, 0x0A);
}

struct GlyphCase {
  uint16_t code;
  int index;
};

TEST_F(MachineTest, GlyphRoundTripsThroughThePortsAtEachEndOfBothRows) {
  // Each row holds 128 glyphs, so 7700h follows 767Fh as index 128.
  const GlyphCase cases[] = {{0x7600, 0}, {0x767F, 127}, {0x7700, 128}, {0x777F, 255}};
  for (const GlyphCase& c : cases) {
    uint8_t pattern[32];
    read_glyph(c.code, pattern);
    for (int b = 0; b < 32; ++b) {
      ASSERT_EQ(pattern[b], glyph_power_on_byte(c.index, b)) << std::hex << c.code;
    }
    uint8_t written[32];
    // Since 7 is odd, the 32 bytes of one glyph all differ, and swapped halves or lines would
    // show.
    for (int b = 0; b < 32; ++b) written[b] = static_cast<uint8_t>(c.index * 3 + b * 7);
    write_glyph(c.code, written);
    // Looking at the stored state directly catches a mistake that reading and writing share.
    for (int b = 0; b < 32; ++b) ASSERT_EQ(pc98().glyphs.patterns[c.index][b], written[b]);
    read_glyph(c.code, pattern);
    for (int b = 0; b < 32; ++b) ASSERT_EQ(pattern[b], written[b]);
  }
  // Neighbours of the glyphs written kept their power-on patterns.
  EXPECT_EQ(pc98().glyphs.patterns[1][0], glyph_power_on_byte(1, 0));
  EXPECT_EQ(pc98().glyphs.patterns[254][31], glyph_power_on_byte(254, 31));
}

TEST_F(MachineTest, GlyphPowerOnPatternsDifferGlyphByGlyph) {
  for (int index = 1; index < 256; ++index) {
    EXPECT_NE(glyph_power_on_byte(index, 0), glyph_power_on_byte(index - 1, 0));
  }
}

TEST_F(MachineTest, GlyphDataPortTakesNothingWithoutDotAccessOrOffTheUserCodes) {
  uint8_t ones[32];
  for (auto& b : ones) b = 0xFF;
  uint32_t generation = pc98().glyphs.generation;
  write_glyph(0x7605, ones, false);
  // Rows 75h and 78h lie just either side of the user rows.
  write_glyph(0x7505, ones);
  write_glyph(0x7805, ones);
  EXPECT_EQ(pc98().glyphs.generation, generation);
  EXPECT_EQ(pc98().glyphs.patterns[5][0], glyph_power_on_byte(5, 0));

  select(0x7605);  // dot access off: the data port reads blank
  outp(0xA5, 0x20);
  EXPECT_EQ(inp(0xA9), 0x00);
}

}  // namespace
