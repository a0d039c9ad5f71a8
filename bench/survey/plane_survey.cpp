/*
 * Turns the game's stores into the graphics planes into counts and memset timings, frame by frame.
 * While the observer is set, note_store gathers stores as `runs`; at a retrace take_frame times
 * and adds up those runs, then empties the list for the next frame. survey_race keeps an entry for
 * each frame of one race, while survey_script_run sums a whole scripted run. Both work through the
 * same file-wide state, so one survey must end before another begins.
 */
#include "bench/survey/plane_survey.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>

#include "bench/bench_support.h"
#include "host/run/session.h"
#include "race/objects.h"

namespace bench {
namespace {

struct Run {
  uint8_t planes;  // bit p: plane p (B R G I)
  uint16_t offset;
  uint32_t length;
};
std::vector<Run> runs;

// The plane whose 32 KB window holds the linear address, or -1.
int plane_at(uint32_t address) {
  for (int plane = 0; plane < 4; ++plane) {
    const uint32_t window = static_cast<uint32_t>(PlaneSegments[plane]) << 4;
    if (address >= window && address < window + 0x8000) return plane;
  }
  return -1;
}

void note_store(uint16_t segment, uint16_t offset, uint32_t bytes) {
  // The mask keeps 20 bits: segment 0xFFFF with offset 0x10 wraps round to address 0.
  const uint32_t address = ((uint32_t(segment) << 4) + offset) & 0xFFFFF;
  const int plane = plane_at(address);
  if (plane < 0) return;
  const uint8_t mode = pc98().grcg.mode;
  // With bit 7 of the mode set, a set low bit shields its plane, whichever window was addressed:
  // mode 0x8C gives ~0x8C & 0x0F = 0x03, planes 0 and 1. Otherwise the store reaches the window's
  // own plane alone.
  const uint8_t planes = (mode & 0x80) ? uint8_t(~mode & 0x0F) : uint8_t(1u << plane);
  if (planes == 0) return;
  const auto at = uint16_t(address & 0x7FFF);
  if (!runs.empty()) {
    Run& last = runs.back();
    // Only the latest run can grow, and only from its exact end; storing the same bytes again
    // opens a new run, so overdraw is counted each time.
    if (last.planes == planes && last.offset + last.length == at) {
      last.length += bytes;
      return;
    }
  }
  runs.push_back(Run{planes, at, bytes});
}

using Clock = std::chrono::steady_clock;

uint8_t scratch[4][32768];
uint8_t fill_value;

double ns_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

double pieces_ns() {
  // Each pass writes another value than the pass before it.
  ++fill_value;
  const auto t0 = Clock::now();
  for (const Run& run : runs) {
    // A run may reach past the plane's end, as a 2-byte store at 0x7FFF does; it is cut there to
    // stay inside its scratch plane.
    const uint32_t length = std::min<uint32_t>(run.length, 32768u - run.offset);
    for (int p = 0; p < 4; ++p) {
      if (run.planes & (1u << p)) std::memset(&scratch[p][run.offset], fill_value, length);
    }
  }
  benchmark::ClobberMemory();
  return ns_since(t0);
}

double sweep_ns(uint64_t bytes) {
  ++fill_value;
  const auto t0 = Clock::now();
  // Counts above the 128 KB of scratch go round again: 300000 bytes are set as 131072, 131072 and
  // 37856.
  while (bytes > 0) {
    const size_t part = std::min<uint64_t>(bytes, sizeof scratch);
    std::memset(scratch, fill_value, part);
    bytes -= part;
  }
  benchmark::ClobberMemory();
  return ns_since(t0);
}

template <typename Measure>
double median_of_5(Measure measure) {
  std::vector<double> times;
  for (int r = 0; r < 5; ++r) times.push_back(measure());
  return median(times);
}

uint64_t race_start_retrace;
bool in_race;
// Points at survey_race's local vector, so it is valid only during that call.
std::vector<FrameSurvey>* frames;
const char* race_map;

// What the runs noted since the last frame came to, timed; the runs are cleared.
FrameSurvey take_frame() {
  uint64_t bytes = 0;
  // A run of 80 bytes into three planes counts as 240.
  for (const Run& run : runs)
    bytes += static_cast<uint64_t>(run.length) * std::popcount(run.planes);
  int active = 0;
  for (const ObjectSlot& slot : object_slots) active += slot.active != 0;
  // Both timings must precede the clear: pieces_ns walks `runs` itself.
  FrameSurvey frame{active == OBJECT_SLOTS, static_cast<double>(bytes),
                    static_cast<double>(runs.size()), median_of_5(pieces_ns),
                    median_of_5([bytes] { return sweep_ns(bytes); })};
  runs.clear();
  return frame;
}

// At the end of each frame of the race: what its stores came to.
class SurveyHooks : public HostHooks {
 public:
  void on_retrace(uint64_t k) override {
    if (!in_race) {
      runs.clear();
      return;
    }
    const uint64_t i = k - race_start_retrace;
    // Should an index be skipped, its entry stays at the defaults: not dense, all zero.
    if (frames->size() <= i) frames->resize(i + 1);
    (*frames)[i] = take_frame();
  }
};

int survey_program(int argc, char** argv) {
  start_up(argc, argv);
  CourseStore.row_count = load_course_map(race_map);
  // Read after the course is loaded, so that frame indices count from the race and not from
  // power-on.
  race_start_retrace = machine_retraces();
  in_race = true;
  machine_set_memory_store_observer(note_store);
  run_race(character_images);
  machine_set_memory_store_observer(nullptr);
  in_race = false;
  shut_down();
  return 0;
}

// The headless host's body with the watch on the stores from the program's start, and each
// frame added up at its retrace before the script takes its step.
class SurveyBody : public HostBody {
 public:
  SurveyBody() : HostBody({.virtual_time = true, .power_off_when_script_used_up = true}) {}
  void before_start() override {
    runs.clear();
    machine_set_memory_store_observer(note_store);
  }
  void on_retrace(uint64_t k) override {
    add(take_frame());
    HostBody::on_retrace(k);
  }
  void add(const FrameSurvey& frame) {
    totals.bytes += frame.bytes;
    totals.runs += frame.runs;
    totals.pieces_ns += frame.pieces_ns;
    totals.sweep_ns += frame.sweep_ns;
  }
  FrameSurvey totals;
};

}  // namespace

std::vector<FrameSurvey> survey_race(const std::string& game_directory, const char* map) {
  std::vector<FrameSurvey> survey;
  race_map = map;
  frames = &survey;
  runs.clear();
  machine_reset(quiet_config(game_directory));
  SurveyHooks hooks;
  machine_set_hooks(&hooks);
  const int status = machine_run(survey_program, 0, nullptr);
  machine_set_hooks(nullptr);
  // A run that ended otherwise yields no frames rather than part of a race.
  if (status != 0) survey.clear();
  return survey;
}

}  // namespace bench

namespace bench {

FrameSurvey survey_script_run(const std::string& game_directory, const std::string& script,
                              const std::string& shots, int& status) {
  Script commands;
  std::string error;
  // Stays -1, with all totals zero, when the script does not parse.
  status = -1;
  if (!parse_script(script, commands, error)) return FrameSurvey{};
  HostOptions options;
  options.headless = true;
  options.data = game_directory;
  options.shots = shots;
  options.date = DosDate{2026, 12, 24};
  SurveyBody body;
  status = run_session(options, std::move(commands), talmorix_main, body);
  machine_set_memory_store_observer(nullptr);
  body.add(take_frame());  // the stores after the last retrace
  return body.totals;
}

}  // namespace bench
