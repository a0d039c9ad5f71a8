// A host that keeps one picture and draws only the lines its inputs say changed, or only their
// stretches that changed, ends with the very picture a whole draw gives, on varied screens, and
// draws no line or stretch it was not told to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

#include "host/picture/monitor.h"
#include "host/picture/picture_inputs.h"
#include "support/machine_fixture.h"

namespace {

// One step of a linear congruential generator, modulo 2^32 by unsigned wrap. The state advances
// through the reference, and the result is its upper 24 bits.
uint32_t next_random(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

// The seed is a copy, so one number gives the same bytes on each call. Both pages come from one
// running sequence and so differ, which the page switch case needs to have all its lines marked.
void random_planes(uint32_t seed) {
  for (auto& page : pc98().graphics.planes) {
    for (auto& plane : page) {
      // Bits 16..23 of the generator's state: its low bits repeat every 2^16 bytes.
      for (auto& byte : plane) byte = static_cast<uint8_t>(next_random(seed) >> 8);
    }
  }
}

void blank_text() {
  for (int i = 0; i < 4096; ++i) {
    pc98().text.cells[i] = 0x0020;
    pc98().text.attributes[i] = 0x00;
  }
}

// A user glyph full of dots in each cell of `row`, left and right halves, in four colours,
// reverse or not.
void glyph_in_every_cell(int row) {
  const uint16_t Attributes[] = {0x41, 0xE1, 0x21, 0x45};
  for (int column = 0; column < TEXT_COLUMNS; column += 2) {
    const int cell = row * TEXT_COLUMNS + column;
    // Columns 0 to 78 give codes 0 to 39, so column 30 holds code 15 and the word 0x0F56. The
    // right half is the same word with 0x80 added to its low byte. Bit 0 is set in all four
    // attributes, which leaves the secret case a bit to clear.
    const auto code = static_cast<uint16_t>((column / 2) & 0x7F);
    pc98().text.cells[cell] = static_cast<uint16_t>(code << 8 | 0x56);
    pc98().text.cells[cell + 1] = static_cast<uint16_t>(code << 8 | 0xD6);
    pc98().text.attributes[cell] = pc98().text.attributes[cell + 1] = Attributes[column / 2 % 4];
  }
}

// Cells of every kind: single-width codes, JIS halves, user glyphs, with attributes of every
// kind (colours, reverse, blink, secret).
void varied_text(uint32_t seed) {
  const uint16_t Attributes[] = {0xE1, 0x41, 0x25, 0x03, 0x00, 0x85, 0xA1, 0x63};
  for (int cell = 0; cell < TEXT_ROWS * TEXT_COLUMNS; ++cell) {
    const uint32_t r = next_random(seed);
    // The later tests override the earlier ones: an r divisible by 77 ends as a user glyph, not
    // JIS. The plain codes run from 0x20 to 0x7E.
    uint16_t word = static_cast<uint16_t>(0x20 + r % 0x5F);                         // single width
    if (r % 7 == 0) word = static_cast<uint16_t>(0x2100 | (r >> 8 & 0x3F) | 0x01);  // JIS
    if (r % 11 == 0) word = static_cast<uint16_t>((r >> 4 & 0x7F) << 8 | 0x56);     // user
    pc98().text.cells[cell] = word;
    pc98().text.attributes[cell] = Attributes[r >> 12 & 7];
  }
  // The patterns change here without a step of glyphs.generation. The cases call this only from
  // make, before the test has its Monitor and PictureInputs; a change made later steps the
  // counter, as the glyph write case does.
  for (auto& pattern : pc98().glyphs.patterns) {
    for (auto& byte : pattern) byte = static_cast<uint8_t>(next_random(seed));
  }
}

// Colour parts are kept to 0..15. The generation steps even when the colours come out the same,
// which is what the last case of the table relies on.
void set_palette(uint32_t seed) {
  PaletteState& p = pc98().palette;
  for (int i = 0; i < 16; ++i) {
    p.red[i] = static_cast<uint8_t>(next_random(seed) & 15);
    p.green[i] = static_cast<uint8_t>(next_random(seed) & 15);
    p.blue[i] = static_cast<uint8_t>(next_random(seed) & 15);
  }
  ++p.generation;
}

// One case: make sets up the machine before the first take of the inputs, change alters it before
// the second. Both are plain function pointers, so the lambdas capture nothing and work on the
// machine pc98() returns.
struct Screen {
  const char* name;
  void (*make)();
  void (*change)();
  int marked;  // display lines the change marks
};

const Screen Screens[] = {
    {"graphics only, a byte of one VRAM line",
     [] {
       random_planes(1);
       pc98().graphics.lines_per_row = 2;
     },
     [] { pc98().graphics.planes[0][2][37 * 80 + 12] ^= 0x18; }, 2},
    {"graphics only, one display line a VRAM line",
     [] {
       random_planes(2);
       pc98().graphics.lines_per_row = 1;
     },
     [] { pc98().graphics.planes[0][0][300 * 80 + 79] ^= 0x01; }, 1},
    {"graphics only, past the last shown VRAM line", [] { random_planes(3); },
     [] { pc98().graphics.planes[0][3][32767] ^= 0x80; }, 0},
    {"text only, graphics off",
     [] {
       pc98().graphics.shown = false;
       varied_text(4);
     },
     [] { pc98().text.cells[5 * 80 + 7] = 0x0041; }, 16},
    {"an attribute's colour",
     [] {
       random_planes(5);
       varied_text(5);
     },
     [] { pc98().text.attributes[24 * 80 + 79] ^= 0xC0; }, 16},
    {"reverse on a blank cell", [] { random_planes(6); },
     [] { pc98().text.attributes[3 * 80] = 0x25; }, 16},
    {"blink",
     [] {
       random_planes(7);
       varied_text(7);
     },
     [] { pc98().text.attributes[10 * 80 + 40] ^= 0x02; }, 16},
    {"secret over a glyph",
     [] {
       random_planes(8);
       glyph_in_every_cell(12);
     },
     [] { pc98().text.attributes[12 * 80 + 9] &= ~0x01; }, 16},
    {"a line with a glyph in every cell",
     [] {
       random_planes(9);
       glyph_in_every_cell(0);
       glyph_in_every_cell(1);
     },
     [] { pc98().text.cells[1 * 80 + 30] = static_cast<uint16_t>(0x7F << 8 | 0x56); }, 16},
    {"changed lines only, scattered",
     [] {
       random_planes(10);
       varied_text(10);
     },
     [] {
       pc98().graphics.planes[0][1][0] ^= 0xFF;         // VRAM line 0
       pc98().graphics.planes[0][3][199 * 80] ^= 0x10;  // the last shown at two a line
       pc98().text.cells[20 * 80 + 3] ^= 0x0001;        // text row 20
     },
     2 + 2 + 16},
    {"a palette write",
     [] {
       random_planes(11);
       varied_text(11);
     },
     [] { set_palette(111); }, MONITOR_HEIGHT},
    {"a glyph write",
     [] {
       random_planes(12);
       varied_text(12);
     },
     [] {
       // One byte of one glyph is expected to mark the whole picture, not just the rows that show
       // it.
       pc98().glyphs.patterns[3][5] ^= 0xFF;
       ++pc98().glyphs.generation;
     },
     MONITOR_HEIGHT},
    {"the other page shown", [] { random_planes(13); }, [] { pc98().graphics.display_page = 1; },
     MONITOR_HEIGHT},
    {"the other page shown, the same but for one VRAM line",
     [] {
       random_planes(14);
       std::copy(&pc98().graphics.planes[0][0][0], &pc98().graphics.planes[0][0][0] + 4 * 32768,
                 &pc98().graphics.planes[1][0][0]);
       pc98().graphics.planes[1][2][150 * 80 + 40] ^= 0x01;
     },
     [] { pc98().graphics.display_page = 1; }, 2},
    {"the palette written again with its colours",
     [] {
       random_planes(15);
       // SetUp already wrote the colours of seed 99, so only the generation moves and no line may
       // be marked.
       varied_text(15);
     },
     [] { set_palette(99); }, 0},
};

class MonitorChangedLines : public MachineTest, public ::testing::WithParamInterface<Screen> {
 protected:
  // Each case starts from this state and its make overrides what it needs. The blank text is what
  // makes the graphics only cases so.
  void SetUp() override {
    MachineTest::SetUp();
    GraphicsState& g = pc98().graphics;
    g.shown = true;
    g.analog = true;
    g.lines_per_row = 2;
    g.display_page = 0;
    blank_text();
    set_palette(99);
  }
};

TEST_P(MonitorChangedLines, DrawingTheMarkedLinesGivesTheWholePicture) {
  const Screen& screen = GetParam();
  screen.make();
  // The whole picture comes from a second Monitor, so nothing the first one keeps between draws
  // can hide a fault in both.
  Monitor kept_monitor, whole_monitor;
  PictureInputs inputs;
  MonitorLines lines{};
  ASSERT_TRUE(inputs.changed(lines));
  ASSERT_EQ(std::count(lines.begin(), lines.end(), true), MONITOR_HEIGHT);  // the first take
  std::vector<uint32_t> kept(MONITOR_PIXELS, 0x12345678);
  kept_monitor.draw_lines(kept.data(), lines);

  screen.change();
  // The first take marked all lines; without clearing them the count would not be that of the
  // change alone.
  lines.fill(false);
  // The result is not asserted, since some cases expect no marks.
  inputs.changed(lines);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), true), screen.marked);
  const std::vector<uint32_t> before = kept;
  kept_monitor.draw_lines(kept.data(), lines);
  // A different fill from that of kept, so a pixel neither monitor draws cannot pass as equal.
  std::vector<uint32_t> whole(MONITOR_PIXELS, 0x9ABCDEF0);
  whole_monitor.draw(whole.data());
  for (int y = 0; y < MONITOR_HEIGHT; ++y) {
    const auto at = static_cast<std::ptrdiff_t>(y) * MONITOR_WIDTH;
    ASSERT_TRUE(std::equal(kept.begin() + at, kept.begin() + at + MONITOR_WIDTH,
                           whole.begin() + at))
        << "display line " << y;
    if (!lines[static_cast<size_t>(y)]) {
      ASSERT_TRUE(std::equal(kept.begin() + at, kept.begin() + at + MONITOR_WIDTH,
                             before.begin() + at))
          << "display line " << y << " was drawn unmarked";
    }
  }
}

TEST_P(MonitorChangedLines, DrawingTheMarkedStretchesGivesTheWholePicture) {
  const Screen& screen = GetParam();
  screen.make();
  Monitor kept_monitor, whole_monitor;
  PictureInputs inputs;
  MonitorStretches stretches{};
  ASSERT_TRUE(inputs.changed(stretches));
  ASSERT_EQ(std::count(stretches.begin(), stretches.end(), MONITOR_WHOLE_LINE), MONITOR_HEIGHT);
  std::vector<uint32_t> kept(MONITOR_PIXELS, 0x12345678);
  kept_monitor.draw_lines(kept.data(), stretches);

  screen.change();
  stretches.fill(0);
  inputs.changed(stretches);
  // A line counts as marked when any of its stretch bits is set, so the same expected number
  // serves both tests.
  EXPECT_EQ(MONITOR_HEIGHT - std::count(stretches.begin(), stretches.end(), 0), screen.marked);
  kept_monitor.draw_lines(kept.data(), stretches);
  std::vector<uint32_t> whole(MONITOR_PIXELS, 0x9ABCDEF0);
  whole_monitor.draw(whole.data());
  // The same stretches into a picture of nothing but a mark: what they leave is not drawn.
  std::vector<uint32_t> marks_only(MONITOR_PIXELS, 0x0BADF00D);
  Monitor().draw_lines(marks_only.data(), stretches);
  // A line is converted 64 dots at a time: those without a marked stretch are left alone.
  constexpr int Converted = 64, Each = Converted / MONITOR_STRETCH_DOTS;
  for (int y = 0; y < MONITOR_HEIGHT; ++y) {
    const auto line = static_cast<std::ptrdiff_t>(y) * MONITOR_WIDTH;
    ASSERT_TRUE(std::equal(kept.begin() + line, kept.begin() + line + MONITOR_WIDTH,
                           whole.begin() + line))
        << "display line " << y;
    // A line's partner shows the same VRAM line, and its stretches may go with it.
    const uint64_t marks = stretches[static_cast<size_t>(y)] |
                           (pc98().graphics.lines_per_row == 2 ? stretches[y ^ 1] : 0);
    for (int c = 0; c < MONITOR_WIDTH / Converted; ++c) {
      // Bit k of marks stands for one stretch, so block c owns the Each bits from c * Each. If a
      // stretch were 16 dots, Each would be 4 and block 2 would own bits 8 to 11, dots 128 to 191.
      if ((marks >> (c * Each) & ((1u << Each) - 1)) != 0) continue;
      const auto at = line + c * Converted;
      ASSERT_TRUE(std::all_of(marks_only.begin() + at, marks_only.begin() + at + Converted,
                              [](uint32_t pixel) { return pixel == 0x0BADF00D; }))
          << "display line " << y << " dots " << c * Converted << " were drawn unmarked";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, MonitorChangedLines, ::testing::ValuesIn(Screens),
                         [](const auto& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, and they must be unique: two cases that differ only in
                             // punctuation would clash.
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return name;
                         });

// Lines left unmarked keep whatever they held, however stale.
TEST_F(MachineTest, DrawLinesLeavesTheUnmarkedLinesAlone) {
  pc98().graphics.shown = true;
  pc98().graphics.lines_per_row = 2;
  random_planes(20);
  set_palette(20);
  MonitorLines lines{};
  lines[0] = lines[217] = lines[399] = true;
  std::vector<uint32_t> kept(MONITOR_PIXELS, 0x12345678), whole(MONITOR_PIXELS);
  Monitor monitor;
  // The partial draw comes first, while the monitor has not yet drawn a whole picture.
  monitor.draw_lines(kept.data(), lines);
  monitor.draw(whole.data());
  int drawn = 0;
  for (int y = 0; y < MONITOR_HEIGHT; ++y) {
    const auto at = static_cast<std::ptrdiff_t>(y) * MONITOR_WIDTH;
    const bool same = std::equal(kept.begin() + at, kept.begin() + at + MONITOR_WIDTH,
                                 whole.begin() + at);
    if (lines[static_cast<size_t>(y)]) {
      EXPECT_TRUE(same) << "display line " << y;
    } else {
      // A marked line's partner shows the same VRAM line, and may go with it.
      const bool partner = lines[static_cast<size_t>(y ^ 1)];
      EXPECT_TRUE(partner || kept[static_cast<size_t>(at)] == 0x12345678u) << "display line " << y;
    }
    drawn += same;
  }
  // The three marked lines must match; partners drawn along with them may raise the count.
  EXPECT_GE(drawn, 3);
}

}  // namespace
