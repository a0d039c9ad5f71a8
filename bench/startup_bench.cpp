// Start-up to the first title frame, headless: from power-on (machine_reset) to the first
// retrace at which the title screen stands complete (its palette written in full, the
// graphics shown), inside this process; and the whole executable started with a script that
// switches the machine off at that same retrace, from the start of the process to its end,
// beside its goal and its floor: the start-up inside the process, which the process adds its
// own loading and ending to.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "support/child_process.h"

namespace {

using Clock = std::chrono::steady_clock;

class TitleWatch : public HostHooks {
 public:
  void on_retrace(uint64_t k) override {
    if (!bench::title_complete()) return;
    seen = Clock::now();
    retrace = k;
    virtual_s = machine_now();
    machine_power_off();
  }
  Clock::time_point seen;
  uint64_t retrace = 0;
  double virtual_s = 0;
};

// The retrace of the first title frame, the same on every run: the machine is deterministic.
uint64_t title_retrace;
// Every start-up inside the process, in milliseconds: their median is the floor of the
// process's.
std::vector<double> in_process_ms;

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

void BM_StartUpToTitle(benchmark::State& state) {
  const std::string directory = bench::game_directory().path();
  TitleWatch watch;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    machine_reset(bench::quiet_config(directory));
    machine_set_hooks(&watch);
    machine_run(talmorix_main, 0, nullptr);
    machine_set_hooks(nullptr);
    if (watch.retrace == 0) {
      state.SkipWithError("the title never appeared");
      return;
    }
    const double seconds = std::chrono::duration<double>(watch.seen - t0).count();
    in_process_ms.push_back(seconds * 1e3);
    state.SetIterationTime(seconds);
  }
  title_retrace = watch.retrace;
  state.counters["retraces"] = double(watch.retrace);
  state.counters["virtual_ms"] = watch.virtual_s * 1e3;
  state.counters["goal_ms"] = 20;
}
BENCHMARK(BM_StartUpToTitle)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ProcessStartUpToTitle(benchmark::State& state) {
  if (title_retrace == 0) {
    state.SkipWithError("needs BM_StartUpToTitle first");
    return;
  }
  const std::string directory = bench::game_directory().path();
  const std::string script = directory + "/title.script";
  write_text_file(script, "wait " + std::to_string(title_retrace) + "\nquit\n");
  for (auto _ : state) {
    ChildProcess game;
    int status = -1;
    if (!game.start({TALMORIX_BINARY, "--headless", "--data", directory, "--script", script}, {},
                    "/dev/null", "/dev/null") ||
        !game.wait(60, status) || status != MACHINE_OFF) {  // switched off by the script
      state.SkipWithError("the game did not run to the title");
      return;
    }
    state.SetIterationTime(game.wall_seconds());
  }
  state.counters["goal_ms"] = 8;
  state.counters["floor_ms"] = median(in_process_ms);
}
BENCHMARK(BM_ProcessStartUpToTitle)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
