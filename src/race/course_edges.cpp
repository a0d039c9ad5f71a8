// The ground beside the course: outside world x = 0 and x = 639 the snow band is painted in
// the ground colour, up to the edge lines as the camera sees them.
#include "graphics/display.h"
#include "graphics/fill.h"
#include "race/objects.h"
#include "race/race_frame.h"
#include "race/race_geometry.h"

namespace {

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
  const EdgeLine edge = project_edge(camera_x, LEFT_EDGE_X);
  const Point n = edge.near_end;
  const Point f = edge.far_end;
  if (f.x <= 0) return;  // the edge runs wholly left of the screen
  if (n.x > 0) {
    const Point ground[] = {n, f, {0, SNOW_TOP}, {0, SNOW_BOTTOM}};
    fill_polygon(4, ground, GROUND, SOLID);
    return;
  }
  // The edge leaves the screen through its left side: cut it at x = 0.
  const auto y = static_cast<int16_t>(f.y + static_cast<int32_t>(f.x) * (n.y - f.y) /
                                                static_cast<int32_t>(f.x - n.x));
  const Point ground[] = {{0, y}, f, {0, SNOW_TOP}};
  fill_polygon(3, ground, GROUND, SOLID);
}

void paint_right_ground(int16_t camera_x) {
  const EdgeLine edge = project_edge(camera_x, RIGHT_EDGE_X);
  const Point n = edge.near_end;
  const Point f = edge.far_end;
  if (f.x >= LAST_PIXEL) return;  // the edge runs wholly right of the screen
  if (n.x < LAST_PIXEL) {
    const Point ground[] = {f, n, {LAST_PIXEL, SNOW_BOTTOM}, {LAST_PIXEL, SNOW_TOP}};
    fill_polygon(4, ground, GROUND, SOLID);
    return;
  }
  // FAITHFUL F11: the cut is computed where the edge meets x = 640 and placed on x = 639.
  const auto y = static_cast<int16_t>(f.y + static_cast<int32_t>(LAST_PIXEL + 1 - f.x) *
                                                (n.y - f.y) / static_cast<int32_t>(n.x - f.x));
  const Point ground[] = {f, {LAST_PIXEL, y}, {LAST_PIXEL, SNOW_TOP}};
  fill_polygon(3, ground, GROUND, SOLID);
}

}  // namespace

void paint_course_edges(int16_t camera_x) {
  paint_left_ground(camera_x);
  paint_right_ground(camera_x);
}
