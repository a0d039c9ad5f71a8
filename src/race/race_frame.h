// The skier's state in one race and the rules of one race frame, each a small step that
// run_race calls in its fixed order.
#pragma once

#include <cstdint>

#include "race/race_geometry.h"

struct RaceState {
  int16_t x;          // skier's and camera's world x, 0..640
  int16_t heading;    // index into the steering tables, 0..180; 90 is straight downhill
  int16_t speed;      // 0..256; a sixteenth of it is the forward distance per frame
  int16_t step;       // the sideways step of this frame's heading, -15..15
  int16_t off_snow;   // the skier's middle was not on snow in the last frame
  int16_t countdown;  // start countdown, 300 down to 0
  int16_t goal;       // set once the goal row is passed
  int16_t runout;     // frames left after the goal; what the race returns
  int16_t row;        // the last course row stepped onto
  int16_t depth_acc;  // forward distance since the last row step
  int16_t advance;    // this frame's forward distance
  int16_t page;       // graphics page shown in this frame
};

void start_race_state(RaceState& race);
void steer(RaceState& race, int8_t dx);
void pull_downhill(RaceState& race);
void move_sideways(RaceState& race, uint8_t left, uint8_t right);
void move_forward(RaceState& race);
void step_row(RaceState& race);
void paint_course_edges(int16_t camera_x);
void test_snow(RaceState& race);
void count_down(RaceState& race);
bool run_out(RaceState& race);  // true when the run-out after the goal is over
