// One race, from READY to the end of the run-out, and the steering tables it reads.
#pragma once

#include <cstdint>

#include "race/race_geometry.h"
#include "text/image_loader.h"

struct SteeringTablesFields {
  int16_t sin_table[LAST_HEADING + 1];  // sideways step per heading
  int16_t cos_table[LAST_HEADING + 1];  // downhill pull per heading
};
extern SteeringTablesFields SteeringTables;

void build_steering_tables();
// What run_race returns when the race ran through the goal to the end of its run-out; an
// aborted race returns the frames of the run-out that were left (182 before the goal).
constexpr int16_t RACE_FINISHED = 0;

// images: the character images, the skier's poses among them.
int16_t run_race(const ImageBlock* images);
int16_t snow_distance(int16_t x0, int16_t y);
int16_t sign_of(int16_t v);
