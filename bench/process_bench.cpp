// The game's executable as the player runs it, watched from outside: the peak resident memory
// of a headless run through a whole race of the 2000-row course, and the processor time over
// wall time of the window host while the title waits and while a race runs.
//
// The window host needs a display: under `xvfb-run -a` (as ./setup.sh bench runs the
// benchmarks) or in a desktop session. Without one that benchmark reports an error and the
// others run on.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include "support/child_process.h"

namespace {

// Long past any run's end: a game that has not ended by then never will, and is killed.
constexpr double ChildLimit = 300;

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// START on the title, the second course (LONG.MAP: the mouse far to the right), the race with
// a still mouse, then a shot of the ranking screen that the finished race leads to.
constexpr char WholeRaceScript[] =
    "wait 30\nclick left\nwait 100\nmove 1000 0\nwait 10\nclick left\n"
    "wait 7000\nshot ranking\nquit\n";

void BM_PeakMemoryHeadlessRace(benchmark::State& state) {
  const std::string directory = bench::game_directory().path();
  const std::string script = directory + "/long_race.script";
  write_text_file(script, WholeRaceScript);
  double peak_mb = 0, wall_s = 0;
  for (auto _ : state) {
    std::remove((directory + "/ranking.txt").c_str());
    ChildProcess game;
    int status = -1;
    if (!game.start({TALMORIX_BINARY, "--headless", "--data", directory, "--script", script,
                     "--shots", directory},
                    {}, "/dev/null", "/dev/null") ||
        !game.wait(ChildLimit, status) || status != MACHINE_OFF) {
      state.SkipWithError("the game did not run through the script");
      return;
    }
    // The ranking screen shows the course: the race was run to its end.
    const std::string screen = file_text(directory + "/ranking.txt");
    if (screen.find("SCORE RANKING") == std::string::npos ||
        screen.find("LONG TEST RUN") == std::string::npos) {
      state.SkipWithError("the race did not reach the ranking screen");
      return;
    }
    peak_mb = game.peak_resident_mb();
    wall_s = game.wall_seconds();
    state.SetIterationTime(wall_s);
  }
  state.counters["peak_MB"] = peak_mb;
  state.counters["goal_MB"] = 16;
  state.counters["wall_s"] = wall_s;
}
BENCHMARK(BM_PeakMemoryHeadlessRace)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The window host on the steady clock, so the script's retraces are real time (56.42 a
// second): the title waits about 8 s, then START and the first course (DENSE.MAP), whose race
// lasts about 25 s; the machine is switched off 22 s after power-on. The two windows of
// measurement lie inside the title's wait and inside the race.
constexpr char WindowScript[] = "wait 450\nclick left\nwait 100\nclick left\nwait 700\nquit\n";
constexpr double TitleFrom = 2, TitleTo = 7, RaceFrom = 13, RaceTo = 21;

void sleep_until_age(const ChildProcess& game, double seconds) {
  const double left = seconds - game.age();
  if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

// Processor time over wall time from `from` to `to` seconds after the start, in percent of one
// core; -1 when the game had gone.
double cpu_percent(const ChildProcess& game, double from, double to) {
  sleep_until_age(game, from);
  const double cpu0 = game.cpu_seconds(), wall0 = game.age();
  sleep_until_age(game, to);
  const double cpu1 = game.cpu_seconds(), wall1 = game.age();
  if (cpu0 < 0 || cpu1 < 0) return -1;
  return 100 * (cpu1 - cpu0) / (wall1 - wall0);
}

void BM_WindowHostCpu(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    state.SkipWithError("no display: run under xvfb-run -a");
    return;
  }
  const std::string directory = bench::game_directory().path();
  const std::string script = directory + "/window.script";
  write_text_file(script, WindowScript);
  double title = 0, race = 0;
  for (auto _ : state) {
    ChildProcess game;
    if (!game.start({TALMORIX_BINARY, "--data", directory, "--script", script, "--scale", "1"}, {},
                    "/dev/null", "/dev/null")) {
      state.SkipWithError("the window host did not start");
      return;
    }
    title = cpu_percent(game, TitleFrom, TitleTo);
    race = cpu_percent(game, RaceFrom, RaceTo);
    int status = -1;
    const bool ended = game.wait(ChildLimit, status);
    if (title < 0 || race < 0 || !ended || status != MACHINE_OFF) {
      state.SkipWithError("the window host did not run through the script");
      return;
    }
    state.SetIterationTime(game.wall_seconds());
  }
  state.counters["title_cpu_pct"] = title;
  state.counters["title_goal_pct"] = 2;
  state.counters["race_cpu_pct"] = race;
  state.counters["race_goal_pct"] = 5;
}
BENCHMARK(BM_WindowHostCpu)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
