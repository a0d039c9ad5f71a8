// The race view at a row: the rows in view at the depths the race gives them, and the scene
// drawn from them.
#include "race/race_view.h"

#include <gtest/gtest.h>

#include "graphics/display.h"
#include "race/objects.h"
#include "race/race_support.h"

namespace {

int active_slots() {
  int n = 0;
  for (const ObjectSlot& slot : object_slots) n += slot.active != 0 ? 1 : 0;
  return n;
}

const ObjectSlot* slot_at(int16_t x) {
  for (const ObjectSlot& slot : object_slots)
    if (slot.active != 0 && slot.x == x) return &slot;
  return nullptr;
}

TEST_F(RaceTest, TheViewAtARowHoldsItAndTheTwelveRowsBeforeAtTheirDepths) {
  std::vector<std::string> rows(30, "");
  rows[0] = "Q";                         // never placed, as in the race
  rows[5] = std::string(20, ' ') + "Q";  // x 320
  rows[6] = std::string(10, ' ') + "A";  // x 160, a pair's first on an even row
  rows[7] = std::string(12, ' ') + "A";  // x 192, on an odd row: the other colour
  const TestCourse course(rows);
  const struct {
    int16_t view_row;
    int slots;
    int16_t tree_depth;  // -1: not in view
  } cases[] = {{4, 0, -1}, {5, 1, 599}, {7, 3, 499}, {17, 3, -1}, {18, 2, -1}, {19, 1, -1}};
  for (const auto& c : cases) {
    place_view_objects(c.view_row);
    EXPECT_EQ(active_slots(), c.slots) << c.view_row;
    const ObjectSlot* tree = slot_at(320);
    EXPECT_EQ(tree ? tree->depth : -1, c.tree_depth) << c.view_row;
  }
  place_view_objects(7);
  EXPECT_EQ(slot_at(0), nullptr);  // row 0's tree
  ASSERT_NE(slot_at(160), nullptr);
  ASSERT_NE(slot_at(192), nullptr);
  EXPECT_EQ(slot_at(160)->shape, kind_shapes[0]);
  EXPECT_EQ(slot_at(192)->shape, kind_shapes[1]);
  EXPECT_EQ(slot_at(160)->depth, 550);
  // Past the last row the two course edges, one pair a row.
  place_view_objects(50);
  EXPECT_EQ(active_slots(), 2 * 13);
}

TEST_F(RaceTest, TheViewDrawsTheTreeOfARowTenRowsAhead) {
  std::vector<std::string> rows(30, "");
  rows[5] = std::string(20, ' ') + "Q";
  const TestCourse course(rows);
  draw_to_page(0);
  // Ten rows on, the tree stands at depth 99: its anchor at (320, 127), its crown above.
  draw_race_view(15, 320);
  EXPECT_EQ(pixel_colour_on(0, 320, 120), 12);
  EXPECT_EQ(pixel_colour_on(0, 360, 120), 7);  // snow beside it
  EXPECT_EQ(pixel_colour_on(0, 320, 50), 5);   // sky
  draw_race_view(4, 320);                      // before the tree's row: snow where it would stand
  EXPECT_EQ(pixel_colour_on(0, 320, 120), 7);
}

}  // namespace
