#include "host/picture/monitor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/picture/char_rom.h"
#include "support/machine_fixture.h"

namespace {

constexpr uint32_t Black = monitor_rgb(0, 0, 0);

class MonitorTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    GraphicsState& g = pc98().graphics;
    g.shown = true;
    g.analog = true;
    g.lines_per_row = 2;
    // Text off everywhere unless a test writes some: blank cells, secret.
    for (int i = 0; i < 4096; ++i) {
      pc98().text.cells[i] = 0x0020;
      pc98().text.attributes[i] = 0x00;
    }
    for (int i = 0; i < 16; ++i) set_colour(i, 0, 0, 0);
  }

  void set_colour(int index, uint8_t red, uint8_t green, uint8_t blue) {
    PaletteState& p = pc98().palette;
    p.red[index] = red;
    p.green[index] = green;
    p.blue[index] = blue;
    ++p.generation;
  }

  // Colour index `index` at pixel (x, line) of a graphics page.
  void put_pixel(int page, int x, int line, int index) {
    for (int plane = 0; plane < 4; ++plane) {
      uint8_t& byte = pc98().graphics.planes[page][plane][line * 80 + x / 8];
      uint8_t bit = uint8_t(0x80 >> (x % 8));
      byte = uint8_t(index >> plane & 1 ? byte | bit : byte & ~bit);
    }
  }

  uint32_t pixel(int x, int y) const { return pixels_[size_t(y * MONITOR_WIDTH + x)]; }
  void draw() { monitor_.draw(pixels_.data()); }

  Monitor monitor_;
  std::vector<uint32_t> pixels_ = std::vector<uint32_t>(MONITOR_PIXELS, 0x12345678);
};

TEST_F(MonitorTest, EachPlaneGivesItsBitOfTheIndexThroughThePalette) {
  struct Case {
    int index;
    uint8_t red, green, blue;
  };
  const Case cases[] = {{1, 0, 0, 15}, {2, 15, 0, 0}, {4, 0, 15, 0}, {8, 1, 2, 3},
                        {15, 15, 15, 15}, {5, 7, 8, 9}, {10, 3, 0, 12}};
  int x = 3;
  for (const Case& c : cases) {
    set_colour(c.index, c.red, c.green, c.blue);
    put_pixel(0, x, 10, c.index);
    x += 9;  // a new byte column for some, a new bit for all
  }
  draw();
  x = 3;
  for (const Case& c : cases) {
    uint32_t want = monitor_rgb(uint8_t(17 * c.red), uint8_t(17 * c.green), uint8_t(17 * c.blue));
    EXPECT_EQ(pixel(x, 20), want) << "index " << c.index;
    EXPECT_EQ(pixel(x, 21), want) << "index " << c.index;
    EXPECT_EQ(pixel(x, 19), Black) << "index " << c.index;
    EXPECT_EQ(pixel(x, 22), Black) << "index " << c.index;
    EXPECT_EQ(pixel(x + 1, 20), Black) << "index " << c.index;
    x += 9;
  }
}

TEST_F(MonitorTest, TheShownPageIsTheOneOnTheScreen) {
  set_colour(3, 15, 15, 0);
  put_pixel(1, 639, 199, 3);
  put_pixel(0, 0, 0, 3);
  pc98().graphics.display_page = 1;
  draw();
  EXPECT_EQ(pixel(639, 398), monitor_rgb(255, 255, 0));
  EXPECT_EQ(pixel(639, 399), monitor_rgb(255, 255, 0));
  EXPECT_EQ(pixel(0, 0), Black);
}

TEST_F(MonitorTest, EveryVramLineTakesLinesPerRowDisplayLines) {
  set_colour(6, 0, 9, 9);
  put_pixel(0, 100, 150, 6);
  pc98().graphics.lines_per_row = 1;  // the 400-line mode
  draw();
  EXPECT_EQ(pixel(100, 150), monitor_rgb(0, 153, 153));
  EXPECT_EQ(pixel(100, 151), Black);
  EXPECT_EQ(pixel(100, 300), Black);
}

TEST_F(MonitorTest, GraphicsOffShowsBlackBehindTheText) {
  set_colour(0, 15, 0, 0);
  pc98().graphics.shown = false;
  draw();
  for (int y : {0, 200, 399}) EXPECT_EQ(pixel(320, y), Black);
}

TEST_F(MonitorTest, ANewPaletteShowsOnTheNextPicture) {
  set_colour(0, 15, 0, 0);
  draw();
  EXPECT_EQ(pixel(0, 0), monitor_rgb(255, 0, 0));
  set_colour(0, 0, 0, 15);
  draw();
  EXPECT_EQ(pixel(0, 0), monitor_rgb(0, 0, 255));
}

// A user glyph whose every line is `left` in its left half and `right` in its right half.
void set_glyph(int index, uint8_t left, uint8_t right) {
  for (int line = 0; line < 16; ++line) {
    pc98().glyphs.patterns[index][2 * line] = left;
    pc98().glyphs.patterns[index][2 * line + 1] = right;
  }
}

void put_cell(int column, int row, uint16_t word, uint8_t attribute) {
  pc98().text.cells[row * 80 + column] = word;
  pc98().text.attributes[row * 80 + column] = attribute;
}

TEST_F(MonitorTest, AttributesColourTheDotsAndLetTheGraphicsThroughTheHoles) {
  struct Case {
    uint8_t attribute;
    uint32_t dots, holes;  // over a graphics colour of (85, 85, 85)
  };
  const uint32_t grey = monitor_rgb(85, 85, 85);
  const Case cases[] = {
      {0x01, Black, grey},                          // ATTR_BLACK
      {0x21, monitor_rgb(0, 0, 255), grey},         // blue
      {0x41, monitor_rgb(255, 0, 0), grey},         // red
      {0x81, monitor_rgb(0, 255, 0), grey},         // green
      {0xE1, monitor_rgb(255, 255, 255), grey},     // white
      {0x45, grey, monitor_rgb(255, 0, 0)},         // red, reverse: the holes take the colour
      {0x40, grey, grey},                           // secret: nothing
      {0xE4, grey, grey},                           // reverse but secret
  };
  set_colour(0, 5, 5, 5);
  set_glyph(0x41, 0xF0, 0x0F);  // left half: 4 dots, 4 holes; right half: the other way
  int row = 0;
  for (const Case& c : cases) {
    put_cell(10, row, 0x4156, c.attribute);
    put_cell(11, row, 0x41D6, c.attribute);
    ++row;
  }
  draw();
  row = 0;
  for (const Case& c : cases) {
    int y = row * 16 + 7;
    EXPECT_EQ(pixel(80, y), c.dots) << "attribute " << int(c.attribute);   // left half, dot
    EXPECT_EQ(pixel(84, y), c.holes) << "attribute " << int(c.attribute);  // left half, hole
    EXPECT_EQ(pixel(88, y), c.holes) << "attribute " << int(c.attribute);  // right half, hole
    EXPECT_EQ(pixel(95, y), c.dots) << "attribute " << int(c.attribute);   // right half, dot
    ++row;
  }
}

TEST_F(MonitorTest, UserGlyphCodesPickTheirPatterns) {
  struct Case {
    uint16_t left_word;  // the right word is the same with bit 7 set
    int glyph;
  };
  const Case cases[] = {{0x2156, 0x21}, {0x7F56, 0x7F}, {0x0257, 0x82}, {0x7F57, 0xFF}};
  int row = 0;
  for (const Case& c : cases) {
    set_glyph(c.glyph, uint8_t(0x80 >> row), uint8_t(0x01 << row));
    put_cell(0, row, c.left_word, 0xE1);
    put_cell(1, row, uint16_t(c.left_word | 0x80), 0xE1);
    ++row;
  }
  draw();
  const uint32_t white = monitor_rgb(255, 255, 255);
  for (row = 0; row < 4; ++row) {
    for (int x = 0; x < 16; ++x) {
      bool dot = x == row || x == 15 - row;
      EXPECT_EQ(pixel(x, row * 16 + 3), dot ? white : Black) << "row " << row << " x " << x;
    }
  }
}

TEST_F(MonitorTest, TheLeftHalfCoversTheNextCellAndALoneRightHalfShowsItsHalf) {
  set_glyph(0x30, 0xFF, 0x81);
  put_cell(20, 1, 0x3056, 0x41);
  put_cell(21, 1, 0x0020, 0x41);  // not the right half: the left word covers it all the same
  put_cell(40, 1, 0x30D6, 0x21);  // a right half whose left half was overwritten
  put_cell(79, 2, 0x3056, 0x81);  // a left half in the last column shows only its half
  put_cell(0, 3, 0x30D6, 0x81);
  draw();
  const uint32_t red = monitor_rgb(255, 0, 0), blue = monitor_rgb(0, 0, 255);
  const uint32_t green = monitor_rgb(0, 255, 0);
  EXPECT_EQ(pixel(160, 16), red);
  EXPECT_EQ(pixel(168, 16), red);
  EXPECT_EQ(pixel(169, 16), Black);
  EXPECT_EQ(pixel(175, 16), red);
  EXPECT_EQ(pixel(320, 16), blue);
  EXPECT_EQ(pixel(321, 16), Black);
  EXPECT_EQ(pixel(327, 16), blue);
  EXPECT_EQ(pixel(636, 32), green);
  EXPECT_EQ(pixel(0, 48), green);
  EXPECT_EQ(pixel(1, 48), Black);
}

class RomMonitorTest : public MonitorTest {
 protected:
  void TearDown() override { char_rom_load(UNIFONT_JP_PATH); }
  // A hex file of our own: 'A' as a narrow bar, U+4E9C (JIS 3021h) as a wide frame.
  std::string write_hex() {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("talmorix-rom-" + std::to_string(getpid()) + ".hex");
    std::ofstream out(path);
    out << "0041:" << std::string(32, '0').replace(0, 2, "18") << "\n";
    std::string wide(64, '0');
    wide.replace(0, 4, "8001");
    out << "4E9C:" << wide << "\n";
    return path.string();
  }
};

TEST_F(RomMonitorTest, SingleAndDoubleWidthCodesComeFromTheFontFile) {
  std::string path = write_hex();
  ASSERT_TRUE(char_rom_load(path));
  std::filesystem::remove(path);
  put_cell(2, 0, 0x0041, 0xE1);          // 'A'
  put_cell(4, 0, 0x2110, 0xE1);          // JIS 3021h: first byte 30h - 20h, second 21h
  put_cell(5, 0, 0x2190, 0xE1);
  put_cell(8, 0, 0x0042, 0xE1);          // 'B': not in the file, an empty box
  draw();
  const uint32_t white = monitor_rgb(255, 255, 255);
  EXPECT_EQ(pixel(16 + 2, 0), Black);
  EXPECT_EQ(pixel(16 + 3, 0), white);
  EXPECT_EQ(pixel(16 + 4, 0), white);
  EXPECT_EQ(pixel(16 + 5, 0), Black);
  EXPECT_EQ(pixel(16 + 3, 1), Black);
  EXPECT_EQ(pixel(32, 0), white);
  EXPECT_EQ(pixel(33, 0), Black);
  EXPECT_EQ(pixel(47, 0), white);
  EXPECT_EQ(pixel(47, 1), Black);
  EXPECT_EQ(pixel(64 + 1, 1), white);   // the box's top edge
  EXPECT_EQ(pixel(64 + 1, 7), white);   // its left side
  EXPECT_EQ(pixel(64 + 3, 7), Black);   // inside
}

TEST_F(RomMonitorTest, WithoutAFontEveryCodeButTheBlanksIsABox) {
  EXPECT_FALSE(char_rom_load(""));
  put_cell(0, 0, 0x0041, 0xE1);
  put_cell(1, 0, 0x0020, 0xE1);
  put_cell(2, 0, 0x0000, 0xE1);
  draw();
  const uint32_t white = monitor_rgb(255, 255, 255);
  EXPECT_EQ(pixel(1, 7), white);
  for (int x = 8; x < 24; ++x) {
    for (int y = 0; y < 16; ++y) ASSERT_EQ(pixel(x, y), Black) << x << "," << y;
  }
}

// A monitor that drew the screen before draws what a new one draws after each kind of change
// to the text: the rows it keeps from picture to picture are never shown stale.
TEST_F(RomMonitorTest, AKeptMonitorShowsEveryChangeOfTheText) {
  struct Case {
    const char* name;
    void (*change)();
  };
  const Case cases[] = {
      {"a cell's word", [] { put_cell(3, 2, 0x0041, 0xE1); }},
      {"a cell's attribute", [] { pc98().text.attributes[2 * 80 + 3] = 0x45; }},
      {"a cell made secret", [] { pc98().text.attributes[2 * 80 + 3] = 0x44; }},
      {"a user glyph's pattern, written straight", [] { pc98().glyphs.patterns[0x21][6] ^= 0x3C; }},
      {"a JIS half beside it", [] { put_cell(10, 24, 0x2156, 0x81); }},
      {"the ROM read from nothing", [] { char_rom_load(""); }},
  };
  std::string path = write_hex();
  ASSERT_TRUE(char_rom_load(path));
  std::filesystem::remove(path);
  set_glyph(0x21, 0xA5, 0x5A);
  put_cell(5, 2, 0x0041, 0xE1);  // a bar from the file, a box without it
  put_cell(0, 2, 0x2156, 0xE1);
  put_cell(1, 2, 0x21D6, 0xE1);
  put_cell(3, 2, 0x0042, 0xE1);
  for (int x = 0; x < 640; ++x) put_pixel(0, x, x % 200, x % 16);
  set_colour(5, 9, 3, 12);
  draw();
  for (const Case& c : cases) {
    c.change();
    draw();
    Monitor fresh;
    std::vector<uint32_t> expected(MONITOR_PIXELS);
    fresh.draw(expected.data());
    ASSERT_EQ(pixels_, expected) << c.name;
  }
}

}  // namespace
