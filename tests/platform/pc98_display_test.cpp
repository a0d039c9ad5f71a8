// The display's ports and BIOS calls: page select, colour mode, palette, the graphics GDC,
// the CRT BIOS; and the memory windows of text VRAM and the BIOS work area.
#include <gtest/gtest.h>

#include "platform/face/cpu.h"
#include "support/machine_fixture.h"

namespace {

TEST_F(MachineTest, PageSelectRoutesTheProcessorToTheDrawingPage) {
  outp(0xA4, 0);
  outp(0xA6, 1);
  // Segment B000 is plane 1 here, and the byte lands in page 1 because port A6 chose it; the
  // displayed page 0 stays untouched.
  pokeb(0xB000, 80, 0x3C);
  EXPECT_EQ(pc98().graphics.planes[1][1][80], 0x3C);
  EXPECT_EQ(pc98().graphics.planes[0][1][80], 0x00);
  EXPECT_EQ(pc98().graphics.display_page, 0);
  EXPECT_EQ(pc98().graphics.draw_page, 1);

  outp(0xA4, 0x03);  // bit 0 alone selects
  outp(0xA6, 0x02);
  EXPECT_EQ(pc98().graphics.display_page, 1);
  EXPECT_EQ(pc98().graphics.draw_page, 0);
  // Reads follow the drawing page too: page 0 is empty at this offset, while page 1 still holds
  // 0x3C.
  EXPECT_EQ(peekb(0xB000, 80), 0x00);
}

TEST_F(MachineTest, PortsSixAhTakeOnlyTheColourModeFlipFlop) {
  outp(0x6A, 0x01);
  EXPECT_TRUE(pc98().graphics.analog);
  outp(0x6A, 0x41);  // another flip-flop
  EXPECT_TRUE(pc98().graphics.analog);
  outp(0x6A, 0x00);
  EXPECT_FALSE(pc98().graphics.analog);
}

TEST_F(MachineTest, PaletteTakesFourBitsPerComponentAtTheIndex) {
  uint32_t generation = pc98().palette.generation;
  // Only the low four bits count, for the index and the components alike: 0x13 selects 3, 0xF5
  // gives green 5, 0x2F gives blue 15.
  outp(0xA8, 0x13);  // index 3
  outp(0xAA, 0xF5);
  outp(0xAC, 0x0A);
  outp(0xAE, 0x2F);
  const PaletteState& palette = pc98().palette;
  EXPECT_EQ(palette.index, 3);
  EXPECT_EQ(palette.green[3], 5);
  EXPECT_EQ(palette.red[3], 10);
  EXPECT_EQ(palette.blue[3], 15);
  // Four port writes but three steps: each component write counts, choosing the index does not.
  EXPECT_EQ(palette.generation, generation + 3);
  EXPECT_NE(palette.green[4], 5);
}

TEST_F(MachineTest, GdcCursorFormSetsDisplayLinesPerRow) {
  outp(0xA2, 0x47);  // another command's parameter is not taken
  outp(0xA0, 0x07);
  EXPECT_EQ(pc98().graphics.lines_per_row, 1);
  // After command 0x4B the first parameter gives one line more than its value, so 0x01 makes 2.
  // Were the following 0x00 taken as well, the result would fall back to 1.
  outp(0xA2, 0x4B);
  outp(0xA0, 0x01);
  outp(0xA0, 0x00);  // only the first parameter gives the lines
  EXPECT_EQ(pc98().graphics.lines_per_row, 2);
}

struct CrtCase {
  uint8_t ah, ch;
  bool shown;
  uint8_t mode;
  uint8_t lines_per_row;
};

TEST_F(MachineTest, CrtBiosShowsHidesAndSetsTheMode) {
  // The rows run in order on one machine without a reset, so each expects what the earlier ones
  // left: hiding with 41h keeps mode 0xC0 although CH is 0, and setting mode 0x80 with 42h does
  // not show the screen again.
  const CrtCase cases[] = {
      {0x40, 0x00, true, 0x00, 1},
      {0x42, 0xC0, true, 0xC0, 1},
      {0x41, 0x00, false, 0xC0, 1},
      {0x42, 0x80, false, 0x80, 2},
  };
  for (const CrtCase& c : cases) {
    REGS regs{};
    regs.h.ah = c.ah;
    regs.h.ch = c.ch;
    int86(0x18, &regs, &regs);
    EXPECT_EQ(pc98().graphics.shown, c.shown) << int(c.ah);
    EXPECT_EQ(pc98().graphics.mode, c.mode) << int(c.ah);
    EXPECT_EQ(pc98().graphics.lines_per_row, c.lines_per_row) << int(c.ah);
  }
}

TEST_F(MachineTest, TextVramHoldsCellWordsWithAttributesBehind) {
  // Each cell is a two-byte word, so cell 81, row 1 column 1, lies at offset 162. The low byte
  // comes first, which puts 0x41 at offset 163.
  poke(0xA000, 2 * 81, 0x4156);
  poke(0xA200, 2 * 81, 0x0041);
  EXPECT_EQ(pc98().text.cells[81], 0x4156);
  EXPECT_EQ(pc98().text.attributes[81], 0x0041);
  EXPECT_EQ(peekb(0xA000, 2 * 81 + 1), 0x41);
  // Segment A200 starts 0x2000 bytes after A000, so this reads the attribute word written above
  // through the other segment.
  EXPECT_EQ(peek(0xA000, 0x2000 + 2 * 81), 0x0041);
}

TEST_F(MachineTest, WorkAreaByteIsOneAddressUnderEverySegmentForm) {
  pokeb(0x0000, 0x0500, 0x21);
  // A segment counts 16 bytes: 0x0050 * 16 + 0 is the same address 0x500 as 0000:0500.
  EXPECT_EQ(peekb(0x0050, 0x0000), 0x21);
  EXPECT_EQ(pc98().low_memory[0x500], 0x21);
}

TEST_F(MachineTest, BlockAccessWrapsWithinTheSegment) {
  const uint8_t bytes[2] = {0x12, 0x34};
  // The offset wraps from FFFF to 0000 within the segment. Carrying on linearly would put the
  // second byte at B000:0000, in the next plane, instead of in the first text cell.
  poke_bytes(0xA000, 0xFFFF, bytes, 2);
  EXPECT_EQ(pc98().graphics.planes[0][0][0x7FFF], 0x12);  // A000:FFFF is in plane B
  EXPECT_EQ(pc98().text.cells[0] & 0xFF, 0x34);           // then A000:0000
  uint8_t back[2];
  peek_bytes(0xA000, 0xFFFF, back, 2);
  EXPECT_EQ(back[0], 0x12);
  EXPECT_EQ(back[1], 0x34);
}

}  // namespace
