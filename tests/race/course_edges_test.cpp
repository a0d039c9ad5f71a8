#include <gtest/gtest.h>

#include "graphics/fill.h"
#include "race/race_frame.h"
#include "race/race_support.h"

namespace {

struct EdgePixel {
  int16_t x, y;
  int colour;  // 14 the ground, 7 the snow
};

struct EdgeCase {
  int16_t camera_x;
  std::vector<EdgePixel> pixels;
};

class CourseEdgesTest : public GameTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(CourseEdgesTest, GroundBesideTheCourseReachesTheEdgeLines) {
  fill_band(Line{106}, 75, 7, 0xFF);
  paint_course_edges(GetParam().camera_x);
  for (const EdgePixel& p : GetParam().pixels) {
    EXPECT_EQ(pixel_colour(p.x, p.y), p.colour) << p.x << "," << p.y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CourseEdgesTest,
    ::testing::Values(
        // From the middle both edges leave the screen at its sides: two thin triangles,
        // (0, 108) (99, 106) (0, 106) on the left and (540, 106) (639, 108) (639, 106).
        EdgeCase{320,
                 {{0, 106, 14},
                  {0, 108, 14},
                  {0, 109, 7},
                  {99, 106, 14},
                  {100, 106, 7},
                  {40, 107, 14},
                  {60, 107, 7},
                  {320, 150, 7},
                  {540, 106, 14},
                  {539, 106, 7},
                  {639, 108, 14},
                  {639, 109, 7},
                  {600, 107, 14},
                  {580, 107, 7}}},
        // At the left edge the whole left half is ground, up to the vertical edge line at
        // x = 320; the right edge runs off beyond the screen and nothing is painted there.
        EdgeCase{0,
                 {{0, 106, 14},
                  {0, 180, 14},
                  {320, 106, 14},
                  {320, 180, 14},
                  {321, 150, 7},
                  {639, 106, 7},
                  {639, 180, 7},
                  {0, 105, 0},
                  {0, 181, 0}}},
        // Near the sides the cut falls low: at x = 37 the left ground reaches down to
        // (0, 177); at x = 603 the right ground to (639, 180), where the edge meets x = 640.
        EdgeCase{37, {{0, 177, 14}, {0, 178, 7}, {294, 106, 14}, {296, 106, 7}}},
        EdgeCase{603, {{639, 180, 14}, {639, 179, 14}, {344, 106, 14}, {343, 106, 7}, {0, 150, 7}}},
        // At the right end of the world the right ground leans from (320, 106) to
        // (311, 181); the left edge is off the screen.
        EdgeCase{640,
                 {{320, 106, 14},
                  {319, 106, 7},
                  {312, 180, 14},
                  {310, 180, 7},
                  {639, 150, 14},
                  {0, 150, 7},
                  {330, 150, 14},
                  {300, 150, 7}}}));

}  // namespace
