// The menus' backdrop: sky, snow and the dark strip, each band to the edges of the page.
#include "graphics/scene.h"

#include <gtest/gtest.h>

#include "graphics/page_view.h"
#include "support/game_fixture.h"

namespace {

TEST_F(GameTest, MenuBackdropFillsThreeBands) {
  draw_menu_backdrop();
  const struct {
    int y, colour;
  } Lines[] = {{0, 5}, {105, 5}, {106, 7}, {180, 7}, {181, 0}, {199, 0}};
  for (const auto& line : Lines) {
    for (int x : {0, 1, 320, 638, 639}) {
      EXPECT_EQ(page_colour(0, x, line.y), line.colour) << x << "," << line.y;
    }
  }
}

}  // namespace
