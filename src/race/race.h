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
// images: the character images, the skier's poses among them.
int16_t run_race(const ImageBlock* images);
int16_t snow_distance(int16_t x0, int16_t y);
int16_t sign_of(int16_t v);
