// Every primitive of the graphics screen returns with the GRCG off, whatever it drew.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/blocks.h"
#include "graphics/display.h"
#include "graphics/fill.h"
#include "graphics/grcg.h"
#include "platform/hooks.h"
#include "platform/pc98/clock.h"
#include "platform/unwind.h"
#include "support/game_fixture.h"

namespace {

class GrcgOffTest : public GameTest {};

TEST_F(GrcgOffTest, EveryPrimitiveLeavesModeZero) {
  static uint8_t images[2 * 512];
  static uint8_t block[4 + 4 * 8 * 4];
  for (size_t i = 0; i < sizeof images; ++i) images[i] = static_cast<uint8_t>(i * 5);
  static const Point triangle[] = {{20, 0}, {0, 10}, {40, 10}};
  struct Case {
    const char* name;
    void (*call)();
  };
  const Case cases[] = {
      {"graphics_startup", [] { graphics_startup(); }},
      {"graphics_shutdown", [] { graphics_shutdown(); }},
      {"clear_both_pages", [] { clear_both_pages(); }},
      {"clear_page", [] { clear_page(); }},
      {"clear_visible", [] { clear_visible(); }},
      {"clear_hidden_lines", [] { clear_hidden_lines(); }},
      {"clear_planes", [] { clear_planes(9); }},
      {"fill_span", [] { fill_span(PixelX{3}, Line{4}, PixelX{300}, 6, 0xFF); }},
      {"fill_band", [] { fill_band(Line{10}, 20, 6, 0x55); }},
      {"fill_polygon", [] { fill_polygon(3, triangle, 6, 0xFF); }},
      {"pixel_is", [] { pixel_is(PixelX{20}, Line{5}, 6); }},
      {"stamp_character_mask", [] { stamp_character_mask(ByteColumn{2}, Line{3}, 7, 1, images); }},
      {"draw_character_image", [] { draw_character_image(ByteColumn{2}, Line{3}, 1, images); }},
      {"save_block", [] { save_block(ByteColumn{5}, Line{6}, 8, 4, block); }},
      {"restore_block", [] { restore_block(ByteColumn{9}, Line{30}, block); }},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(pc98().grcg.mode, 0) << c.name;
  }
}

// The charger's closing port write is a safe point like any other: a host that switches the
// machine off at the retrace due there ends the program through it, as at every other point.
TEST_F(GrcgOffTest, APowerOffAtTheClosingWriteReachesTheCaller) {
  struct OffAtRetrace : HostHooks {
    void on_retrace(uint64_t k) override { (void)k, machine_power_off(); }
  } hooks;
  // Each safe point moves time by one microsecond: the first retrace falls due at the
  // safe point that reaches its moment, here the sixth of the charger's: its closing write.
  constexpr double SAFE_POINT_S = 1e-6;
  const auto to_retrace =
      static_cast<int>(std::ceil((machine_retrace_time(1) - machine_now()) / SAFE_POINT_S - 1e-6));
  ASSERT_GT(to_retrace, 6);
  constexpr uint16_t NOBODYS_PORT = 0x00F1;
  for (int i = 0; i < to_retrace - 6; ++i) outp(NOBODYS_PORT, 0);
  machine_set_hooks(&hooks);
  bool opened = false;
  EXPECT_THROW(
      {
        GrcgMode grcg(GRCG_READ_MODIFY_WRITE, 6, 0xFF);
        opened = true;
      },
      PowerOff);
  machine_set_hooks(nullptr);
  EXPECT_TRUE(opened) << "the retrace came before the closing write";
  EXPECT_EQ(machine_retraces(), 1U);
}

}  // namespace
