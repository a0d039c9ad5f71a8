// The race view at a row: the slots filled as the race leaves them, then the race's scene.
#include "race/race_view.h"

#include "graphics/display.h"
#include "graphics/fill.h"
#include "graphics/scene.h"
#include "race/course_map.h"
#include "race/objects.h"
#include "race/race_frame.h"
#include "race/race_geometry.h"

namespace {

// A row lives from its entry at the far end until it passes the camera: its own and the
// twelve rows before it are in view.
constexpr int16_t ROWS_IN_VIEW = FAR_DEPTH / ROW_SPACING + 1;

}  // namespace

void draw_race_scene(int16_t camera_x, int16_t advance) {
  fill_band(Line{0}, SNOW_TOP, SKY_COLOUR, SOLID);
  fill_band(Line{SNOW_TOP}, STRIP_TOP - SNOW_TOP, SNOW_COLOUR, SOLID);
  paint_course_edges(camera_x);
  reset_draw_list();
  collect_objects(camera_x, advance);
  sort_draw_list();
  draw_objects(draw_skip);
  fill_band(Line{STRIP_TOP}, VISIBLE_LINES - STRIP_TOP, STRIP_COLOUR, SOLID);
}

void place_view_objects(int16_t row) {
  clear_objects();
  // Oldest first, as the race spawned them; row 0 is never placed.
  for (int k = row - ROWS_IN_VIEW + 1; k <= row; ++k) {
    if (k < 1) continue;
    const auto depth = static_cast<int16_t>(FAR_DEPTH - (row - k) * ROW_SPACING);
    const auto parity = static_cast<int16_t>(k % 2);
    if (k < CourseStore.row_count) {
      const CourseRow& stored = *CourseStore.rows[k];
      for (int16_t c = 0; c < ROW_COLUMNS; ++c) {
        const uint8_t byte = stored.columns[c];
        if (byte != ' ') spawn_object(column_x(c), depth, static_cast<int16_t>(byte - 'A'), parity);
      }
    } else {
      spawn_object(LEFT_EDGE_X, depth, 0, parity);
      spawn_object(column_x(ROW_COLUMNS - 1), depth, 2, parity);
    }
  }
}

void draw_race_view(int16_t row, int16_t camera_x) {
  place_view_objects(row);
  draw_race_scene(camera_x, 0);
}
