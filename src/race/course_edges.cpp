// The ground beside the course: outside world x = 0 and x = 639 the snow band is painted in
// the ground colour, up to the edge lines as the camera sees them.
#include "graphics/fill.h"
#include "race/objects.h"
#include "race/race_frame.h"

namespace {

constexpr int16_t CAMERA_HEIGHT = -18;
constexpr int16_t NEAR_DEPTH = 0;
constexpr int16_t FAR_DEPTH = 600;
constexpr int16_t LEFT_EDGE = 0;
constexpr int16_t RIGHT_EDGE = 639;
// The snow band: line 106 is depth 600, line 180 the last line above the black strip.
constexpr int16_t SNOW_TOP = 106;
constexpr int16_t SNOW_BOTTOM = 180;
constexpr int16_t GROUND = 14;

struct EdgeLine {
  Point near_end;  // the edge at depth 0, always on line 181
  Point far_end;   // the edge at depth 600, always on line 106
};

// Whether the points are on the screen does not matter here: the polygon fill clips.
EdgeLine project_edge(int16_t camera_x, int16_t edge_x) {
  EdgeLine edge;
  project(camera_x, CAMERA_HEIGHT, edge_x, 0, NEAR_DEPTH, &edge.near_end.x, &edge.near_end.y);
  project(camera_x, CAMERA_HEIGHT, edge_x, 0, FAR_DEPTH, &edge.far_end.x, &edge.far_end.y);
  return edge;
}

// Each polygon runs counter-clockwise on the screen, as the fill needs.
void paint_left_ground(int16_t camera_x) {
  const EdgeLine edge = project_edge(camera_x, LEFT_EDGE);
  const Point n = edge.near_end;
  const Point f = edge.far_end;
  if (f.x <= 0) return;  // the edge runs wholly left of the screen
  if (n.x > 0) {
    const Point ground[] = {n, f, {0, SNOW_TOP}, {0, SNOW_BOTTOM}};
    fill_polygon(4, ground, GROUND, 0xFF);
    return;
  }
  // The edge leaves the screen through its left side: cut it at x = 0.
  const auto y = static_cast<int16_t>(f.y + static_cast<int32_t>(f.x) * (n.y - f.y) /
                                                static_cast<int32_t>(f.x - n.x));
  const Point ground[] = {{0, y}, f, {0, SNOW_TOP}};
  fill_polygon(3, ground, GROUND, 0xFF);
}

void paint_right_ground(int16_t camera_x) {
  const EdgeLine edge = project_edge(camera_x, RIGHT_EDGE);
  const Point n = edge.near_end;
  const Point f = edge.far_end;
  if (f.x >= RIGHT_EDGE) return;  // the edge runs wholly right of the screen
  if (n.x < RIGHT_EDGE) {
    const Point ground[] = {f, n, {RIGHT_EDGE, SNOW_BOTTOM}, {RIGHT_EDGE, SNOW_TOP}};
    fill_polygon(4, ground, GROUND, 0xFF);
    return;
  }
  // FAITHFUL: the cut is computed where the edge meets x = 640 and placed on x = 639.
  const auto y = static_cast<int16_t>(f.y + static_cast<int32_t>(640 - f.x) * (n.y - f.y) /
                                                static_cast<int32_t>(n.x - f.x));
  const Point ground[] = {f, {RIGHT_EDGE, y}, {RIGHT_EDGE, SNOW_TOP}};
  fill_polygon(3, ground, GROUND, 0xFF);
}

}  // namespace

void paint_course_edges(int16_t camera_x) {
  paint_left_ground(camera_x);
  paint_right_ground(camera_x);
}
