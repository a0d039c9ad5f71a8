// The race on this machine: one frame of a dense course, game and drawing together, beside a
// memset of the plane bytes that frame writes; and whole races of a 2000-row course, headless,
// with a still mouse.
//
// Which plane bytes a frame writes, and what their memset costs, comes from the survey
// (survey/plane_survey.h), which watches the stores of the same race first: the machine is
// deterministic, so the frames timed here, unwatched, are the very frames it surveyed, and
// each timed frame is checked against the survey's count of the slots in use.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/bench_support.h"
#include "bench/survey/plane_survey.h"
#include "race/objects.h"

namespace {

using Clock = std::chrono::steady_clock;

double ns_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

// ---- one dense frame -------------------------------------------------------------------------

std::vector<bench::FrameSurvey> survey;

bool take_survey() {
  if (survey.empty()) survey = bench::survey_race(bench::game_directory().path(), "A:\\DENSE.MAP");
  return !survey.empty();
}

uint64_t race_start_retrace;
bool in_race;
bool went_otherwise;  // a race whose slots were not as surveyed

bool all_slots_in_use() {
  for (const ObjectSlot& slot : object_slots) {
    if (!slot.active) return false;
  }
  return true;
}

benchmark::State* frame_state;
struct FrameTotals {
  double frame_ns, pieces_ns, sweep_ns, bytes, runs, drawn;
  int64_t frames;
} totals;

// A frame's host time is the time from the end of the previous retrace's hook to this one:
// the frame's game and drawing, its interrupts and its wait for the retrace, which in
// virtual time costs no more than the jump of the clock.
class FrameTimer : public HostHooks {
 public:
  void on_retrace(uint64_t k) override {
    const double frame_ns = ns_since(last_);
    const uint64_t i = k - race_start_retrace;
    if (in_race && i < survey.size() && survey[i].dense != all_slots_in_use()) {
      went_otherwise = true;
      machine_power_off();
      return;
    }
    if (in_race && i < survey.size() && survey[i].dense) {
      const bench::FrameSurvey& frame = survey[i];
      frame_state->SetIterationTime(frame_ns / 1e9);
      totals.frame_ns += frame_ns;
      totals.pieces_ns += frame.pieces_ns;
      totals.sweep_ns += frame.sweep_ns;
      totals.bytes += frame.bytes;
      totals.runs += frame.runs;
      totals.drawn += int(draw_count) - int(draw_skip);
      ++totals.frames;
      if (!frame_state->KeepRunning()) machine_power_off();
    }
    last_ = Clock::now();
  }

 private:
  Clock::time_point last_ = Clock::now();
};

int dense_frames_program(int argc, char** argv) {
  start_up(argc, argv);
  for (;;) {
    CourseStore.row_count = load_course_map("A:\\DENSE.MAP");
    race_start_retrace = machine_retraces();
    in_race = true;
    run_race(character_images);
    in_race = false;
  }
}

// Iterations are the frames of the race whose 100 slots are all in use; the races repeat
// until there have been enough of them.
void BM_DenseRaceFrame(benchmark::State& state) {
  if (!take_survey()) {
    state.SkipWithError("the survey's race did not run");
    return;
  }
  totals = FrameTotals{};
  in_race = false;  // the previous repetition was switched off inside its race
  went_otherwise = false;
  frame_state = &state;
  machine_reset(bench::quiet_config(bench::game_directory().path()));
  FrameTimer timer;
  machine_set_hooks(&timer);
  if (state.KeepRunning() && machine_run(dense_frames_program, 0, nullptr) != MACHINE_OFF) {
    state.SkipWithError("the game did not start");
  } else if (went_otherwise) {
    state.SkipWithError("a race went otherwise than the survey's");
  }
  machine_set_hooks(nullptr);
  const double n = totals.frames > 0 ? double(totals.frames) : 1;
  state.counters["frame_us"] = totals.frame_ns / n / 1e3;
  state.counters["memset_us"] = totals.pieces_ns / n / 1e3;
  state.counters["ratio"] = totals.pieces_ns > 0 ? totals.frame_ns / totals.pieces_ns : 0;
  state.counters["sweep_us"] = totals.sweep_ns / n / 1e3;
  state.counters["sweep_ratio"] = totals.sweep_ns > 0 ? totals.frame_ns / totals.sweep_ns : 0;
  state.counters["goal_us"] = 45;
  state.counters["goal_ratio"] = totals.pieces_ns > 0 ? 45e3 * n / totals.pieces_ns : 0;
  state.counters["plane_KB"] = totals.bytes / n / 1024;
  state.counters["runs"] = totals.runs / n;
  state.counters["drawn"] = totals.drawn / n;
}
BENCHMARK(BM_DenseRaceFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// ---- a whole race ----------------------------------------------------------------------------

benchmark::State* race_state;
std::vector<double> race_ns;  // each race of the repetition
int16_t race_result;
uint64_t race_frames;

int long_race_program(int argc, char** argv) {
  start_up(argc, argv);
  for (auto _ : *race_state) {
    const auto t0 = Clock::now();
    CourseStore.row_count = load_course_map("A:\\LONG.MAP");
    const uint64_t first = machine_retraces();
    race_result = run_race(character_images);
    race_frames = machine_retraces() - first;
    race_ns.push_back(ns_since(t0));
  }
  shut_down();
  return 0;
}

// The race's plane bytes set by memset, frame by frame, as the survey of the same race times
// them: the floor of a whole race.
double long_race_memset_ns() {
  static const double ns = [] {
    double sum = 0;
    for (const bench::FrameSurvey& frame :
         bench::survey_race(bench::game_directory().path(), "A:\\LONG.MAP")) {
      sum += frame.pieces_ns;
    }
    return sum;
  }();
  return ns;
}

void BM_WholeRace2000Rows(benchmark::State& state) {
  const double floor_ms = long_race_memset_ns() / 1e6;
  if (floor_ms <= 0) {
    state.SkipWithError("the survey's race did not run");
    return;
  }
  machine_reset(bench::quiet_config(bench::game_directory().path()));
  race_state = &state;
  race_ns.clear();
  if (machine_run(long_race_program, 0, nullptr) != 0) {
    state.SkipWithError("the game did not start");
  } else if (race_result != 0) {
    state.SkipWithError("the race did not reach the goal");
  }
  state.counters["retraces"] = double(race_frames);
  state.counters["races_per_s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  const double race_ms = bench::median(race_ns) / 1e6;
  state.counters["race_ms"] = race_ms;
  state.counters["memset_ms"] = floor_ms;
  state.counters["ratio"] = race_ms / floor_ms;
  state.counters["goal_ms"] = 250;
  state.counters["goal_ratio"] = 250 / floor_ms;
}
BENCHMARK(BM_WholeRace2000Rows)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
