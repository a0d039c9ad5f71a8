// The display mode, the pages and the clear family.
#include "graphics/display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "graphics/page_view.h"
#include "platform/face/cpu.h"
#include "support/game_fixture.h"

namespace {

class DisplayTest : public GameTest {
 protected:
  // Checks all four planes from first_line up to, but not including, end_line.
  static bool page_is_blank(int page, int first_line, int end_line) {
    for (int plane = 0; plane < 4; ++plane) {
      for (int offset = first_line * 80; offset < end_line * 80; ++offset) {
        if (pc98().graphics.planes[page][plane][offset] != 0) return false;
      }
    }
    return true;
  }
  // Bit p of plane_mask selects plane p; planes left out are not looked at.
  static bool page_is_busy(int page, int first_line, int end_line, int plane_mask = 0x0F) {
    for (int plane = 0; plane < 4; ++plane) {
      if (!(plane_mask >> plane & 1)) continue;
      for (int offset = first_line * 80; offset < end_line * 80; ++offset) {
        if (pc98().graphics.planes[page][plane][offset] != busy_byte(plane, offset)) return false;
      }
    }
    return true;
  }
  static uint8_t work_area() { return pc98().low_memory[0x500]; }
};

TEST_F(DisplayTest, StartupClearsBothPagesAndShowsBlack) {
  paint_page(0, busy_byte);
  paint_page(1, busy_byte);
  draw_to_page(1);
  show_page(1);
  // Green alone is enough to make all 16 colours something other than black, so startup has to
  // reset the palette.
  for (int i = 0; i < 16; ++i) pc98().palette.green[i] = 9;
  pc98().low_memory[0x500] = 0x41;

  graphics_startup();

  EXPECT_TRUE(page_is_blank(0, 0, 400));
  EXPECT_TRUE(page_is_blank(1, 0, 400));
  EXPECT_EQ(pc98().graphics.display_page, 0);
  EXPECT_EQ(pc98().graphics.draw_page, 0);
  EXPECT_TRUE(pc98().graphics.shown);
  EXPECT_TRUE(pc98().graphics.analog);
  EXPECT_EQ(pc98().graphics.mode, 0xC0);
  EXPECT_EQ(pc98().graphics.lines_per_row, 2);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(pc98().palette.green[i] | pc98().palette.red[i] | pc98().palette.blue[i], 0) << i;
  }
  // The flag is added to what was there: 0x41 with 0x20 set gives 0x61.
  EXPECT_EQ(work_area(), 0x61);
  EXPECT_TRUE(console().function_keys_hidden);
  EXPECT_TRUE(console().cursor_hidden);
  EXPECT_EQ(pc98().grcg.mode, 0);
}

TEST_F(DisplayTest, ShutdownLeavesAPlainConsole) {
  FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  // The console's output goes to a temporary file, so the machine must be reset with it before
  // startup.
  MachineConfig config = quiet_config();
  config.host_stdout = out;
  machine_reset(config);
  graphics_startup();
  // Two bits outside the flag are set, so that shutdown can be seen to drop 0x20 and keep these.
  pc98().low_memory[0x500] |= 0x05;
  paint_page(0, busy_byte);
  paint_page(1, busy_byte);
  draw_to_page(1);
  show_page(1);
  // Keys left waiting must be gone after shutdown, which the keyboard count of 0 checks.
  for (uint8_t key : {'a', 'b', 'c'}) key_type(key);

  graphics_shutdown();

  EXPECT_FALSE(pc98().graphics.shown);
  EXPECT_TRUE(page_is_blank(0, 0, 400));
  EXPECT_TRUE(page_is_blank(1, 0, 400));
  EXPECT_EQ(pc98().graphics.display_page, 0);
  EXPECT_EQ(pc98().graphics.draw_page, 0);
  EXPECT_EQ(work_area(), 0x05);
  EXPECT_EQ(pc98().keyboard.count, 0);
  EXPECT_FALSE(console().function_keys_hidden);
  EXPECT_FALSE(console().cursor_hidden);
  // Only the top three bits of the attribute are compared; the lower five may hold anything.
  EXPECT_EQ(console().attribute & 0xE0, 0xE0);  // white
  // Analog mode and two display lines per VRAM line stay.
  EXPECT_TRUE(pc98().graphics.analog);
  EXPECT_EQ(pc98().graphics.lines_per_row, 2);

  std::fflush(out);
  std::rewind(out);
  std::string text;
  // c is an int so that a byte of 0xFF is not taken for EOF.
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  const std::string banner = "Talmorix ver 1.00";
  // Stops the test on short output. Without the banner, find gives npos, and npos + 17 wraps to
  // 16, which substr accepts only if the text has at least 16 characters.
  ASSERT_GE(text.size(), banner.size());
  EXPECT_NE(text.find(banner), std::string::npos) << text;
  // Only line ends may follow the banner.
  EXPECT_EQ(text.substr(text.find(banner) + banner.size()).find_first_not_of("\r\n"),
            std::string::npos)
      << "the banner is the last output";
}

TEST_F(DisplayTest, ClearsTouchTheirLinesAndPlanesOnly) {
  struct Case {
    const char* name;
    void (*clear)();
    int first_line, end_line;  // the lines cleared
    int planes;                // the planes cleared
  };
  // The visible part is 200 lines because each VRAM line fills two display lines. In the plane
  // masks, 5 selects planes 0 and 2, and 10 selects planes 1 and 3.
  const Case cases[] = {
      {"clear_page", clear_page, 0, 400, 0x0F},
      {"clear_visible", clear_visible, 0, 200, 0x0F},
      {"clear_hidden_lines", clear_hidden_lines, 200, 400, 0x0F},
      {"clear_planes(5)", [] { clear_planes(5); }, 0, 400, 0x05},
      {"clear_planes(10)", [] { clear_planes(10); }, 0, 400, 0x0A},
  };
  for (const Case& c : cases) {
    machine_reset(quiet_config());
    paint_page(0, busy_byte);
    paint_page(1, busy_byte);
    // Drawing is moved to page 1, so a clear that ignores the selected page would damage page 0
    // and be caught.
    draw_to_page(1);
    c.clear();
    EXPECT_TRUE(page_is_busy(0, 0, 400)) << c.name << ": the other page";
    for (int plane = 0; plane < 4; ++plane) {
      for (int offset = 0; offset < 32000; ++offset) {
        const int line = offset / 80;
        const bool cleared = (c.planes >> plane & 1) && line >= c.first_line && line < c.end_line;
        const uint8_t want = cleared ? 0 : busy_byte(plane, offset);
        ASSERT_EQ(pc98().graphics.planes[1][plane][offset], want)
            << c.name << " plane " << plane << " offset " << offset;
      }
    }
    EXPECT_EQ(pc98().grcg.mode, 0) << c.name;
  }
}

TEST_F(DisplayTest, ClearBothPagesEndsOnPageZero) {
  paint_page(0, busy_byte);
  paint_page(1, busy_byte);
  // Both selections start on page 1; otherwise ending on page 0 would prove nothing.
  show_page(1);
  draw_to_page(1);
  clear_both_pages();
  EXPECT_TRUE(page_is_blank(0, 0, 400));
  EXPECT_TRUE(page_is_blank(1, 0, 400));
  EXPECT_EQ(pc98().graphics.display_page, 0);
  EXPECT_EQ(pc98().graphics.draw_page, 0);
}

TEST_F(DisplayTest, PageSelectsAreIndependent) {
  // All four combinations, so neither call can pass by setting both pages at once.
  const int pairs[][2] = {{0, 1}, {1, 0}, {1, 1}, {0, 0}};
  for (const auto& p : pairs) {
    show_page(static_cast<int16_t>(p[0]));
    draw_to_page(static_cast<int16_t>(p[1]));
    EXPECT_EQ(pc98().graphics.display_page, p[0]);
    EXPECT_EQ(pc98().graphics.draw_page, p[1]);
    // The value differs for each pair, 0x11, 0x12, 0x13 and 0x10 in turn, so a byte left by an
    // earlier pair cannot pass for this one. The write must land in plane 1 of the drawing page,
    // whichever page is shown.
    pokeb(PLANE_R, 3, static_cast<uint8_t>(0x10 + p[0] * 2 + p[1]));
    EXPECT_EQ(pc98().graphics.planes[p[1]][1][3], 0x10 + p[0] * 2 + p[1]);
  }
}

TEST_F(DisplayTest, WorkAreaFlagKeepsTheOtherBits) {
  // The flag is tried clear and set, with the other bits all 0 and all 1. From 0xDF, setting gives
  // 0xFF and clearing gives 0xDF again; from 0x20 the byte ends at 0.
  for (uint8_t before : {0x00, 0xDF, 0x20, 0xFF}) {
    pc98().low_memory[0x500] = before;
    set_work_area_flag();
    EXPECT_EQ(work_area(), before | 0x20);
    clear_work_area_flag();
    EXPECT_EQ(work_area(), before & 0xDF);
  }
}

}  // namespace
