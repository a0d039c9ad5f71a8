// The race view at a row of the course in the row store, as the race shows it when the skier
// has just stepped onto that row: for a course maker's preview, drawn by the race's own code.
#pragma once

#include <cstdint>

// The scene of one race frame into the drawing page: sky, snow, the ground beside the course
// seen from camera_x, the live objects far to near (each then moved `advance` nearer), the
// strip below. The race draws every frame with it.
void draw_race_scene(int16_t camera_x, int16_t advance);

// The object slots as they stand when the skier steps onto `row`: the rows in view, each at
// the depth its distance gives it and in its row's colours; past the map's last row the two
// course edges, as the race places them up to the goal. Clears every slot first.
void place_view_objects(int16_t row);

// Both together: the view at `row` with the camera at camera_x, drawn into the drawing page.
void draw_race_view(int16_t row, int16_t camera_x);
