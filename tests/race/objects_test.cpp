/*
 * Checks how course objects travel from a map letter to the screen. spawn_object puts a figure
 * into a free slot, collect_objects projects active slots into the draw list and then brings them
 * nearer, sort_draw_list orders the list from far to near, and draw_objects paints it, leaving out
 * the farthest on request. Slots and draw list are shared globals that keep their contents between
 * calls, so cases clear them where they need a fresh start.
 */
#include "race/objects.h"

#include <gtest/gtest.h>

#include "graphics/fill.h"
#include "race/race_support.h"

namespace {

// The colour word of a figure of one polygon: after the count, n and the n vertex pairs.
int16_t single_polygon_colour(const Shape* shape) { return shape[2 + 2 * shape[1]]; }

int active_slots() {
  int n = 0;
  for (const ObjectSlot& slot : object_slots) n += slot.active != 0 ? 1 : 0;
  return n;
}

class ObjectsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    clear_objects();
  }
};

struct ProjectCase {
  int16_t camera_x, x, depth;
  int16_t screen_x, screen_y, off;
};

TEST_F(ObjectsTest, ProjectsAnchorsOnTheSnowWithTruncatedQuotients) {
  const ProjectCase cases[] = {
      {320, 320, 0, 320, 181, 0},         {320, 320, 600, 320, 106, 0},
      {321, 320, 600, 320, 106, 0},  // -450 / 650 truncates to 0, not -1
      {320, 0, 600, 99, 106, 0},     // the left course edge far away
      {320, 0, 0, -2560, 181, 1},    // and near: far off to the left
      {0, 624, 0, 624 * 9 + 320, 181, 1}, {320, 330, 50, 365, 140, 0},
  };
  for (const ProjectCase& c : cases) {
    int16_t sx = 0;
    int16_t sy = 0;
    const int16_t off = project(c.camera_x, -18, c.x, 0, c.depth, &sx, &sy);
    EXPECT_EQ(sx, c.screen_x) << c.camera_x << " " << c.x << " " << c.depth;
    EXPECT_EQ(sy, c.screen_y) << c.camera_x << " " << c.x << " " << c.depth;
    EXPECT_EQ(off, c.off) << c.camera_x << " " << c.x << " " << c.depth;
  }
}

// These are 57600 / (depth + 50) cut to whole numbers: 57600 / 51 gives 1129, and depths 599 and
// 600 both give 88.
TEST_F(ObjectsTest, DepthScaleRunsFromNearToFar) {
  const struct {
    int16_t depth, scale;
  } cases[] = {{0, 1152}, {1, 1129}, {50, 576}, {599, 88}, {600, 88}};
  for (const auto& c : cases) EXPECT_EQ(depth_scale(c.depth), c.scale) << c.depth;
}

// The unit nearer follows the letter, not the figure shown: 'P' on an odd row shows the tree and
// stays at 599, while 'Q' shows the same tree and goes from 590 to 589.
TEST_F(ObjectsTest, PairedKindsAlternateByRowParityAndFiguresStandOneUnitNearer) {
  const struct {
    char letter;
    int16_t row;
    int16_t depth;
    int shown_kind;
    int16_t stored_depth;
  } cases[] = {
      {'A', 4, 590, 0, 590},  {'A', 5, 590, 1, 590},  {'C', 3, 500, 3, 500},
      {'O', 7, 599, 15, 599}, {'P', 1, 599, 16, 599},  // the last pair's odd row: the tree
      {'Q', 2, 590, 16, 589}, {'Q', 3, 590, 16, 589}, {'U', 9, 599, 20, 598},
  };
  for (const auto& c : cases) {
    clear_objects();
    ASSERT_EQ(spawn_object(48, c.depth, static_cast<int16_t>(c.letter - 'A'), c.row % 2), 0);
    EXPECT_EQ(object_slots[0].active, 1);
    EXPECT_EQ(object_slots[0].x, 48);
    EXPECT_EQ(object_slots[0].shape, kind_shapes[c.shown_kind]) << c.letter << c.row;
    EXPECT_EQ(object_slots[0].depth, c.stored_depth) << c.letter << c.row;
  }
  // The wall of 'A' shows colour 14 on even rows and 15 on odd ones.
  EXPECT_EQ(single_polygon_colour(kind_shapes[0]), 14);
  EXPECT_EQ(single_polygon_colour(kind_shapes[1]), 15);
}

TEST_F(ObjectsTest, BytesThatAreNoObjectLetterPlaceNothing) {
  // '@' gives kind -1 and 'V' gives 21, the values next to the valid 0 to 20 on either side.
  for (char byte : {'\n', '@', '[', 'V', 'a', 'u', '1', '\x7f'}) {
    EXPECT_EQ(spawn_object(0, 599, static_cast<int16_t>(byte - 'A'), 1), 1) << int(byte);
  }
  EXPECT_EQ(active_slots(), 0);
  EXPECT_EQ(spawn_object(0, 599, 'U' - 'A', 1), 0);
  EXPECT_EQ(object_slots[0].shape, kind_shapes[20]);
}

TEST_F(ObjectsTest, TheHundredAndFirstObjectIsDroppedUntilASlotFrees) {
  // Depths differ by one, so the later advance of 101 frees a single slot: the object at 101 ends
  // at exactly 0 and stays active.
  for (int i = 0; i < OBJECT_SLOTS; ++i) {
    ASSERT_EQ(spawn_object(static_cast<int16_t>(i), static_cast<int16_t>(100 + i), 8, 0), 0);
  }
  EXPECT_EQ(spawn_object(500, 599, 8, 0), 1);
  EXPECT_EQ(active_slots(), OBJECT_SLOTS);
  // An advance of 101 takes the slot at depth 100 below 0; the next spawn gets that slot.
  collect_objects(320, 101);
  EXPECT_EQ(active_slots(), OBJECT_SLOTS - 1);
  EXPECT_EQ(spawn_object(500, 599, 8, 0), 0);
  EXPECT_EQ(object_slots[0].x, 500);
}

TEST_F(ObjectsTest, ObjectsAreDrawnAtTheirDepthBeforeTheAdvanceAndLeaveBelowZero) {
  const struct {
    int16_t advance;
    int16_t active_after;
    int16_t depth_after;
  } cases[] = {{3, 1, 0}, {4, 0, -1}, {0, 1, 3}};
  for (const auto& c : cases) {
    clear_objects();
    reset_draw_list();
    spawn_object(320, 3, 8, 0);
    collect_objects(320, c.advance);
    ASSERT_EQ(draw_count, 1) << c.advance;
    EXPECT_EQ(draw_list[0].scale, depth_scale(3));
    EXPECT_EQ(draw_list[0].screen_y, 176);
    EXPECT_EQ(object_slots[0].active, c.active_after) << c.advance;
    EXPECT_EQ(object_slots[0].depth, c.depth_after) << c.advance;
  }
  // At depth 0 exactly the object is drawn once more.
  clear_objects();
  spawn_object(320, 3, 8, 0);
  collect_objects(320, 3);
  // collect_objects appends, so without this reset the item of the first pass would be counted
  // too.
  reset_draw_list();
  collect_objects(320, 3);
  EXPECT_EQ(draw_count, 1);
  EXPECT_EQ(draw_list[0].screen_y, 181);
  EXPECT_EQ(object_slots[0].active, 0);
}

// At depth 40 the anchor lands at 624 * 450 / 90 + 320 = 3440. An object left out of the move as
// well as the list would hold its slot for good.
TEST_F(ObjectsTest, AnObjectWhoseAnchorIsOffTheScreenStillComesNearer) {
  spawn_object(624, 40, 2, 0);
  collect_objects(0, 10);
  EXPECT_EQ(draw_count, 0);
  EXPECT_EQ(object_slots[0].depth, 30);
  EXPECT_EQ(object_slots[0].active, 1);
}

TEST_F(ObjectsTest, TheDrawListHoldsAHundred) {
  for (int i = 0; i < OBJECT_SLOTS; ++i) ASSERT_EQ(add_draw_item(0, 150, kind_shapes[8], 128), 0);
  EXPECT_EQ(add_draw_item(0, 150, kind_shapes[8], 128), 1);
  EXPECT_EQ(draw_count, OBJECT_SLOTS);
}

// screen_x carries the order of collection. The equal heights 150 (0, 2, 7) and 120 (1, 4) must
// keep it, or overlapping figures could change which one is on top.
TEST_F(ObjectsTest, SortRunsFarToNearAndKeepsEqualHeightsInCollectedOrder) {
  const int16_t heights[] = {150, 120, 150, 110, 120, 181, 106, 150};
  for (int16_t i = 0; i < 8; ++i) add_draw_item(i, heights[i], kind_shapes[8], 128);
  sort_draw_list();
  const int16_t order[] = {6, 3, 1, 4, 0, 2, 7, 5};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(draw_list[i].screen_x, order[i]) << i;
}

// Ten narrow banners side by side, each a little nearer than the one to its left; with
// scale 128 banner i covers pixels x - 9 .. x + 9 and lines y - 30 .. y - 20.
class DrawSkipTest : public ObjectsTest {
 protected:
  static int16_t banner_x(int i) { return static_cast<int16_t>(40 + 60 * i); }
  void add_banners() {
    // Added nearest first, so a skip hits the farthest only if the sort has reversed the list.
    for (int i = 9; i >= 0; --i) {
      add_draw_item(banner_x(i), static_cast<int16_t>(120 + i), kind_shapes[8], 128);
    }
    sort_draw_list();
  }
  bool banner_drawn(int i) {
    return pixel_colour(banner_x(i), static_cast<int16_t>(120 + i - 25)) == 14;
  }
};

// A skip of 12 exceeds the ten items and must draw nothing.
TEST_F(DrawSkipTest, SkipLeavesOutTheFarthest) {
  const struct {
    uint16_t skip;
    int first_drawn;
  } cases[] = {{0, 0}, {3, 3}, {10, 10}, {12, 10}};
  for (const auto& c : cases) {
    fill_band(Line{0}, 200, 0, 0xFF);
    reset_draw_list();
    add_banners();
    draw_objects(c.skip);
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(banner_drawn(i), i >= c.first_drawn) << c.skip << " " << i;
  }
}

TEST_F(ObjectsTest, VerticesScaleWithShiftsThatRoundDown) {
  // The tree at scale 88: the crown (0, -48) (-8, -4) (8, -4) lands at (320, 133),
  // (314, 148), (325, 148); the trunk runs on down to line 150 under it.
  fill_band(Line{100}, 60, 0, 0xFF);
  draw_shape(320, 150, kind_shapes[16], 88);
  const struct {
    int16_t x, y;
    int colour;
  } pixels[] = {
      {320, 132, 0},  {320, 133, 12}, {314, 148, 12}, {313, 148, 0}, {325, 148, 12}, {326, 148, 0},
      {320, 149, 10}, {317, 150, 10}, {322, 150, 10}, {323, 150, 0}, {316, 150, 0},  {320, 151, 0},
  };
  for (const auto& p : pixels) EXPECT_EQ(pixel_colour(p.x, p.y), p.colour) << p.x << "," << p.y;
}

// The sum in area is twice the signed area, and with y downward a negative one means
// counterclockwise on the screen. The crown (0, -48) (-8, -4) (8, -4) gives -384 + 64 - 384 =
// -704.
TEST_F(ObjectsTest, EveryFigureRunsCounterClockwiseAndConvex) {
  for (int kind = 0; kind < OBJECT_KINDS; ++kind) {
    const Shape* word = kind_shapes[kind];
    const int16_t polygons = *word++;
    for (int p = 0; p < polygons; ++p) {
      const int16_t n = *word++;
      ASSERT_LE(n, 20);
      const Shape* v = word;
      long area = 0;
      for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const int k = (i + 2) % n;
        area += long{v[2 * i]} * v[2 * j + 1] - long{v[2 * j]} * v[2 * i + 1];
        // Each turn goes the same way as the whole outline (or straight on).
        const long turn = long{v[2 * j] - v[2 * i]} * (v[2 * k + 1] - v[2 * j + 1]) -
                          long{v[2 * j + 1] - v[2 * i + 1]} * (v[2 * k] - v[2 * j]);
        EXPECT_LE(turn, 0) << "kind " << kind << " polygon " << p << " vertex " << j;
      }
      EXPECT_LT(area, 0) << "kind " << kind << " polygon " << p;
      const int16_t colour = v[2 * n];
      EXPECT_GE(colour, 0);
      EXPECT_LE(colour, 15);
      // The race finds snow by pixel colour, so a figure in colour 7 would pass for snow under the
      // skier.
      EXPECT_NE(colour, 7) << "only the snow has the snow's colour";
      word += 2 * n + 1;
    }
  }
}

}  // namespace
