// The plane bytes of every frame of a dense race, and what a memset of them costs: what the
// race benchmark sets its frames beside.
//
// The survey runs the race once on a fresh machine with the stand-in's memory-store observer
// set (platform/machine.h), so that each store of the game into a plane window is noted as a
// run of bytes and the planes it reached (every unprotected plane while the GRCG is on). The
// machine is deterministic: the benchmark's own races, run with no observer, go through the
// very same frames.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Frame i of the race: the frame that ends at the i-th retrace after the race began.
struct FrameSurvey {
  bool dense = false;  // every object slot in use at its end
  double bytes = 0;    // plane bytes stored, overdraw included
  double runs = 0;     // runs of bytes stored one after the other into the same planes
  // The same runs set by memset one by one, plane by plane, in a page of the survey's own;
  // as many bytes set by one memset sweep. Both medians of 5.
  double pieces_ns = 0, sweep_ns = 0;
};

// The frames of the race of `map` ("A:\\DENSE.MAP") in `game_directory`, from power-on
// through the program's start-up; none when the game did not run through the race.
std::vector<FrameSurvey> survey_race(const std::string& game_directory, const char* map);

// A whole run of the program, headless, from its start to the end of `script` (an input
// script's text), with its shots into `shots`: every frame's runs timed as the race's are,
// and added up. `status` is what the run returned.
FrameSurvey survey_script_run(const std::string& game_directory, const std::string& script,
                              const std::string& shots, int& status);

}  // namespace bench
