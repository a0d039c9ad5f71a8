#include "race/course_kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "race/objects.h"
#include "race/race_geometry.h"

namespace {

struct Extent {
  double left = std::numeric_limits<double>::infinity();
  double right = -std::numeric_limits<double>::infinity();
};

// Where a figure's polygons cross the line y of its own units (y downward, the anchor at 0).
Extent extent_on_line(const Shape* shape, double y) {
  Extent extent;
  const Shape* word = shape;
  const int16_t polygons = *word++;
  for (int16_t p = 0; p < polygons; ++p) {
    const int16_t count = *word++;
    for (int16_t i = 0; i < count; ++i) {
      const int16_t j = static_cast<int16_t>((i + 1) % count);
      const double x0 = word[2 * i];
      const double y0 = word[2 * i + 1];
      const double x1 = word[2 * j];
      const double y1 = word[2 * j + 1];
      if (y < std::min(y0, y1) || y > std::max(y0, y1)) continue;
      const double at = y0 == y1 ? x0 : x0 + (y - y0) * (x1 - x0) / (y1 - y0);
      const double other = y0 == y1 ? x1 : at;
      extent.left = std::min({extent.left, at, other});
      extent.right = std::max({extent.right, at, other});
    }
    word += 2 * count + 1;  // the vertices and the colour
  }
  return extent;
}

// What a figure covers at snow level: at every depth an object is drawn at, the line where
// the race tests the snow under the skier, taken into the figure's own units as the race
// projects the anchor and scales the figure down from it, and what the polygons cover on it,
// widened to whole units.
Footprint measured_footprint(const Shape* shape) {
  Extent covered;
  for (int16_t depth = NEAR_DEPTH; depth <= FAR_DEPTH; ++depth) {
    int16_t anchor_x = 0;
    int16_t anchor_y = 0;
    project(START_X, CAMERA_HEIGHT, START_X, 0, depth, &anchor_x, &anchor_y);
    // Down the screen a figure's unit is scale / 256 lines (draw_shape's shift of 8).
    const double y = (SKIER_MIDDLE_Y - anchor_y) * 256.0 / depth_scale(depth);
    const Extent here = extent_on_line(shape, y);
    covered.left = std::min(covered.left, here.left);
    covered.right = std::max(covered.right, here.right);
  }
  if (covered.left > covered.right) return Overhead;
  return {true, static_cast<int16_t>(std::floor(covered.left)),
          static_cast<int16_t>(std::ceil(covered.right))};
}

TEST(CourseKinds, EachFootprintIsWhatItsFigureCoversOnTheSnowLine) {
  for (const CourseKind& kind : CourseKinds) {
    const Footprint measured = measured_footprint(kind.shape);
    EXPECT_EQ(kind.footprint.blocks, measured.blocks) << kind.letter;
    EXPECT_EQ(kind.footprint.left, measured.left) << kind.letter;
    EXPECT_EQ(kind.footprint.right, measured.right) << kind.letter;
  }
}

TEST(CourseKinds, PairsShowTheirSecondFigureOnOddRows) {
  const struct {
    char letter;
    int parity;
    char shown;
  } cases[] = {
      {'A', 0, 'A'}, {'A', 1, 'B'}, {'B', 0, 'B'}, {'B', 1, 'C'},
      {'O', 1, 'P'}, {'P', 1, 'Q'},  // the last pair's second on an odd row: the tree
      {'Q', 1, 'Q'}, {'U', 1, 'U'},
  };
  for (const auto& c : cases) {
    const int kind = kind_of_letter(c.letter);
    ASSERT_GE(kind, 0) << c.letter;
    EXPECT_EQ(CourseKinds[shown_kind(kind, c.parity)].letter, c.shown) << c.letter << c.parity;
  }
  for (char byte : {' ', '@', 'V', 'a', '\n'})
    EXPECT_EQ(kind_of_letter(byte), -1) << static_cast<int>(byte);
}

}  // namespace
