// The host's copy of what the picture is made of notices every change the monitor would
// show, and nothing that it would not.
#include "host/picture/picture_inputs.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "support/machine_fixture.h"

namespace {

struct Change {
  const char* name;
  void (*make)();
  bool shows;
};

const Change Changes[] = {
    {"nothing", [] {}, false},
    {"a byte of the shown page, first plane", [] { pc98().graphics.planes[0][0][0] ^= 1; }, true},
    {"the last shown byte of the shown page, last plane",
     [] { pc98().graphics.planes[0][3][200 * BYTES_PER_LINE - 1] ^= 0x80; }, true},
    {"a byte below the last shown line",
     [] { pc98().graphics.planes[0][1][200 * BYTES_PER_LINE] ^= 1; }, false},
    {"the plane's last byte", [] { pc98().graphics.planes[0][3][32767] ^= 0x80; }, false},
    {"a byte of the hidden page", [] { pc98().graphics.planes[1][2][100] ^= 1; }, false},
    {"the page shown", [] { pc98().graphics.display_page = 1; }, true},
    {"graphics off", [] { pc98().graphics.shown = false; }, true},
    {"lines per VRAM line", [] { pc98().graphics.lines_per_row = 1; }, true},
    {"a palette write", [] { ++pc98().palette.generation; }, true},
    {"a glyph write", [] { ++pc98().glyphs.generation; }, true},
    {"a text cell", [] { pc98().text.cells[1999] ^= 0x41; }, true},
    {"a text attribute", [] { pc98().text.attributes[0] ^= 0x20; }, true},
    {"text below the 25th row", [] { pc98().text.cells[2000] ^= 0x41; }, false},
    {"the drawing page", [] { pc98().graphics.draw_page = 1; }, false},
};

class PictureInputsTest : public MachineTest,
                          public ::testing::WithParamInterface<Change> {};

TEST_P(PictureInputsTest, AChangeIsSeenOnceIfTheMonitorShowsIt) {
  pc98().graphics.shown = true;
  pc98().graphics.display_page = 0;
  pc98().graphics.lines_per_row = 2;
  PictureInputs inputs;
  EXPECT_TRUE(inputs.changed());  // the first look
  EXPECT_FALSE(inputs.changed());
  GetParam().make();
  EXPECT_EQ(inputs.changed(), GetParam().shows);
  EXPECT_FALSE(inputs.changed());  // and only once
}

INSTANTIATE_TEST_SUITE_P(Changes, PictureInputsTest, ::testing::ValuesIn(Changes),
                         [](const auto& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c) {
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return name;
                         });

// Page 0 shown, two display lines a VRAM line.
class ShownGraphics : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    pc98().graphics.shown = true;
    pc98().graphics.display_page = 0;
    pc98().graphics.lines_per_row = 2;
  }
};

// A byte changed anywhere in a shown VRAM line of any plane marks that line's two display
// lines and no others, once, and of them the stretch of 16 dots it lies in; the copy taken
// with it is whole, so a second look marks nothing. A byte below the last shown line marks
// nothing and is no change.
TEST_F(ShownGraphics, AByteAnywhereInAVramLineMarksItsDisplayLinesAndItsStretchAlone) {
  PictureInputs inputs, by_stretch;
  MonitorLines lines{};
  MonitorStretches stretches{};
  inputs.changed(lines);
  by_stretch.changed(stretches);
  for (int plane = 0; plane < 4; ++plane) {
    for (int line : {0, 57, 199, 200, 408}) {
      const bool shown = line < MONITOR_HEIGHT / 2;
      for (int at = 0; at < BYTES_PER_LINE; ++at) {
        const int byte = line * BYTES_PER_LINE + at;
        if (byte >= 32768) continue;
        pc98().graphics.planes[0][plane][byte] ^= static_cast<uint8_t>(1 + at);
        lines.fill(false);
        stretches.fill(0);
        ASSERT_EQ(inputs.changed(lines), shown) << plane << " " << byte;
        ASSERT_EQ(by_stretch.changed(stretches), shown) << plane << " " << byte;
        for (int y = 0; y < MONITOR_HEIGHT; ++y) {
          ASSERT_EQ(lines[y], y / 2 == line) << plane << " " << byte << " display line " << y;
          const uint64_t stretch = y / 2 == line ? uint64_t{1} << (at / 2) : 0;
          ASSERT_EQ(stretches[y], stretch) << plane << " " << byte << " display line " << y;
        }
        lines.fill(false);
        ASSERT_FALSE(inputs.changed(lines)) << plane << " " << byte;
      }
    }
  }
}

// The VRAM lines that a change to one display line a VRAM line shows are taken whole with
// it: what changed below the old last line while it was hidden is in that whole picture and
// is not marked again at the next look; a change there afterwards is.
TEST_F(ShownGraphics, LinesThatComeIntoViewAreTakenWithTheWholePicture) {
  PictureInputs inputs;
  MonitorStretches stretches{};
  inputs.changed(stretches);
  pc98().graphics.planes[0][2][300 * BYTES_PER_LINE + 7] ^= 0x10;
  stretches.fill(0);
  EXPECT_FALSE(inputs.changed(stretches));  // line 300 is not shown
  pc98().graphics.lines_per_row = 1;
  stretches.fill(0);
  ASSERT_TRUE(inputs.changed(stretches));
  EXPECT_EQ(stretches[300], MONITOR_WHOLE_LINE);
  stretches.fill(0);
  EXPECT_FALSE(inputs.changed(stretches));
  pc98().graphics.planes[0][2][300 * BYTES_PER_LINE + 7] ^= 0x10;
  ASSERT_TRUE(inputs.changed(stretches));
  for (int y = 0; y < MONITOR_HEIGHT; ++y) {
    ASSERT_EQ(stretches[y], y == 300 ? uint64_t{1} << 3 : 0) << "display line " << y;
  }
}

// Bytes at the two ends of a line mark both its end stretches and no other; a text cell marks
// the whole of its row's lines.
TEST_F(ShownGraphics, TheEndsOfALineMarkTheirStretchesAndATextCellItsWholeRow) {
  PictureInputs inputs;
  MonitorStretches stretches{};
  inputs.changed(stretches);
  // Two bytes at the two ends of one line, in different planes: both stretches and no other.
  pc98().graphics.planes[0][0][90 * BYTES_PER_LINE] ^= 0x01;
  pc98().graphics.planes[0][3][90 * BYTES_PER_LINE + 79] ^= 0x01;
  stretches.fill(0);
  inputs.changed(stretches);
  EXPECT_EQ(stretches[180], 1u | uint64_t{1} << (MONITOR_STRETCHES - 1));
  EXPECT_EQ(stretches[181], stretches[180]);
  pc98().text.cells[7 * TEXT_COLUMNS + 40] = 0x0041;
  stretches.fill(0);
  ASSERT_TRUE(inputs.changed(stretches));
  for (int y = 0; y < MONITOR_HEIGHT; ++y) {
    ASSERT_EQ(stretches[y], y / CELL_LINES == 7 ? MONITOR_WHOLE_LINE : 0) << "display line " << y;
  }
}

}  // namespace
