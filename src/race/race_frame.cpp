// How the skier moves in one frame: steering, the pull downhill, the sideways step, the
// forward distance and the course rows it brings, the snow under the skier, the countdown
// and the run-out.
#include "race/race_frame.h"

#include "graphics/display.h"
#include "graphics/fill.h"
#include "graphics/scene.h"
#include "race/course_map.h"
#include "race/objects.h"
#include "race/race.h"
#include "race/race_clock.h"
#include "race/race_geometry.h"
#include "text/text_screen.h"

namespace {

constexpr int16_t MAX_SPEED = 256;
constexpr int16_t DRAG = 12;
constexpr int16_t DRAG_AFTER_GOAL = 17;  // more than any pull: the skier coasts to a stop
// Beyond the last map row the course goes on between its two edges for ten more rows; the
// row after them is the goal.
constexpr int16_t ROWS_TO_GOAL = 10;
// GOAL! stands where the start signal stood, in the middle of the text screen.
constexpr int16_t GOAL_COLUMN = 30;
constexpr int16_t GOAL_ROW = 10;
// The skier's figure is stamped after the snow test, so the test sees the scene under it.

}  // namespace

void start_race_state(RaceState& race) {
  race.x = START_X;
  race.heading = STRAIGHT_DOWNHILL;
  race.speed = 0;
  race.step = 0;
  race.off_snow = 0;
  race.countdown = COUNTDOWN_START;
  race.goal = 0;
  race.runout = RUNOUT_FRAMES;
  race.row = 0;
  race.depth_acc = 0;
  race.advance = 0;
  race.page = 0;
}

void steer(RaceState& race, int8_t dx) {
  auto heading = static_cast<int16_t>(race.heading + dx);
  if (heading < 0) heading = 0;
  if (heading > LAST_HEADING) heading = LAST_HEADING;
  race.heading = heading;
}

void pull_downhill(RaceState& race) {
  if (race.countdown >= GO_COUNT) return;  // standing at the start until GO!
  const int16_t drag = race.goal != 0 ? DRAG_AFTER_GOAL : DRAG;
  auto speed = static_cast<int16_t>(race.speed + SteeringTables.cos_table[race.heading] - drag);
  if (speed < 0) speed = 0;
  if (speed > MAX_SPEED) speed = MAX_SPEED;
  race.speed = speed;
}

void move_sideways(RaceState& race, uint8_t left, uint8_t right) {
  auto x = race.x;
  if (race.off_snow != 0) {
    // Off the snow the skier steps sideways in full whatever the speed, to get free.
    x = static_cast<int16_t>(x + race.step);
  } else if (race.speed != 0) {
    x = static_cast<int16_t>(x + ((race.step * race.speed) >> 8));
  } else if (left != 0 || right != 0) {
    // Standing still, one button held walks the skier one unit a frame.
    x = static_cast<int16_t>(x + sign_of(race.step));
  }
  if (x < 0) x = 0;
  if (x > WORLD_RIGHT) x = WORLD_RIGHT;
  race.x = x;
}

void move_forward(RaceState& race) {
  race.advance = static_cast<int16_t>(race.speed >> 4);
  race.depth_acc = static_cast<int16_t>(race.depth_acc + race.advance);
}

void step_row(RaceState& race) {
  if (race.depth_acc <= ROW_SPACING) return;
  race.depth_acc = static_cast<int16_t>(race.depth_acc - ROW_SPACING);
  // FAITHFUL F06: the row is advanced before it is read, so row 0 of a map is never placed.
  race.row = static_cast<int16_t>(race.row + 1);
  // The distance already travelled past the row boundary brings the row that much nearer.
  const auto depth = static_cast<int16_t>(FAR_DEPTH - race.depth_acc);
  const auto parity = static_cast<int16_t>(race.row % 2);
  if (race.row < CourseStore.row_count) {
    const CourseRow& row = *CourseStore.rows[race.row];
    for (int16_t c = 0; c < ROW_COLUMNS; ++c) {
      const uint8_t byte = row.columns[c];
      if (byte == ' ') continue;
      spawn_object(column_x(c), depth, static_cast<int16_t>(byte - 'A'), parity);
    }
    return;
  }
  spawn_object(LEFT_EDGE_X, depth, 0, parity);
  spawn_object(column_x(ROW_COLUMNS - 1), depth, 2, parity);
  if (race.row > CourseStore.row_count + ROWS_TO_GOAL) {
    race.goal = 1;
    draw_big_string(GOAL_COLUMN, GOAL_ROW, ATTR_RED, "GOAL!");  // again at every later row
  }
}

void test_snow(RaceState& race) {
  if (pixel_is(PixelX{SKIER_MIDDLE_X}, Line{SKIER_MIDDLE_Y}, SNOW_COLOUR) != 0) {
    race.off_snow = 0;
    return;
  }
  // Anything but snow stops the skier dead and pushes them a quarter of the way (pixels
  // taken as world units) toward the nearest snow on that line.
  race.x = static_cast<int16_t>(race.x + (snow_distance(SKIER_MIDDLE_X, SKIER_MIDDLE_Y) >> 2));
  race.speed = 0;
  race.off_snow = 1;
}

void count_down(RaceState& race) {
  const int16_t count = race.countdown;
  race.countdown = static_cast<int16_t>(count - 1);
  if (race.countdown < 0) {
    race.countdown = 0;
    return;
  }
  show_start_signal(count);
}

bool run_out(RaceState& race) {
  if (race.goal == 0) return false;
  race.runout = static_cast<int16_t>(race.runout - 1);
  return race.runout == 0;
}

int16_t snow_distance(int16_t x0, int16_t y) {
  // FAITHFUL F10: outward in steps of 2 pixels on both sides at once, so snow on the pixels
  // between is not seen, and the left side first, so the left wins a tie; past a screen
  // edge the distance to that first position off the screen.
  int16_t l = x0;
  int16_t r = x0;
  for (;;) {
    l = static_cast<int16_t>(l - 2);
    r = static_cast<int16_t>(r + 2);
    if (l < 0) return static_cast<int16_t>(l - x0);
    if (r > LAST_PIXEL) return static_cast<int16_t>(r - x0);
    if (pixel_is(PixelX{l}, Line{y}, SNOW_COLOUR) != 0) return static_cast<int16_t>(l - x0);
    if (pixel_is(PixelX{r}, Line{y}, SNOW_COLOUR) != 0) return static_cast<int16_t>(r - x0);
  }
}

int16_t sign_of(int16_t v) {
  if (v < 0) return -1;
  return v > 0 ? 1 : 0;
}
