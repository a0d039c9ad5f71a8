// The steering tables: the sideways step and the downhill pull for each heading, built once
// at start-up. The only floating point of the game.
#include <cmath>

#include "race/race.h"
#include "race/race_geometry.h"

SteeringTablesFields SteeringTables;

namespace {

// Headings 80..100 all point straight downhill: a dead zone around the fall line, so that
// a small mouse jitter does not turn the skier. Either side reaches 80 degrees.
constexpr int DEAD_ZONE_FIRST = 80;
constexpr int DEAD_ZONE_LAST = 100;
constexpr double UNITS = 16.0;

void set_heading(int i, int degrees, double radians_per_degree) {
  // Truncated toward zero, so the step is 0 on the wider range 77..103.
  SteeringTables.sin_table[i] =
      static_cast<int16_t>(UNITS * std::sin(degrees * radians_per_degree));
  SteeringTables.cos_table[i] =
      static_cast<int16_t>(UNITS * std::cos(degrees * radians_per_degree));
}

}  // namespace

void build_steering_tables() {
  const double degree = std::atan(1.0) / 45.0;
  for (int i = 0; i < DEAD_ZONE_FIRST; ++i) set_heading(i, i - DEAD_ZONE_FIRST, degree);
  for (int i = DEAD_ZONE_FIRST; i <= DEAD_ZONE_LAST; ++i) {
    SteeringTables.sin_table[i] = 0;
    SteeringTables.cos_table[i] = static_cast<int16_t>(UNITS);
  }
  for (int i = DEAD_ZONE_LAST + 1; i <= LAST_HEADING; ++i) {
    set_heading(i, i - DEAD_ZONE_LAST, degree);
  }
}
