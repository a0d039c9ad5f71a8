// The game's executable as the player runs it, watched from outside: the peak resident memory
// of a headless run through a whole race of the 2000-row course, and the processor time over
// wall time of the window host while the title waits and while a race runs, at scales 1, 2
// and 3, beside two floors measured in the same run: the picture's (the monitor's picture and
// one copy of the window's pixels at every retrace) and the wake's (what no window host can
// avoid: sleeping until each retrace and telling a display server of the frame).
//
// The window host runs on a virtual display of the benchmark's own (Xvfb, large enough for
// scale 3); without Xvfb, on the session's display, where scale 3 may not fit. Without
// either that benchmark reports an error and the others run on.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/virtual_display.h"
#include "host/picture/monitor.h"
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

// The floor of the window's race: at each retrace the monitor's picture of a busy screen
// (every graphics byte different, as in a race) and one copy of the window's pixels at
// `scale`, in percent of one core: the median of many.
double race_floor_percent(int scale) {
  machine_reset(bench::quiet_config("."));
  Pc98State& m = pc98();
  m.graphics.shown = true;
  m.graphics.lines_per_row = 2;
  for (int plane = 0; plane < 4; ++plane) {
    for (int i = 0; i < 32768; ++i)
      m.graphics.planes[0][plane][i] = static_cast<uint8_t>(i * (plane + 3));
  }
  Monitor monitor;
  std::vector<uint32_t> picture(MONITOR_PIXELS);
  const size_t window = static_cast<size_t>(MONITOR_PIXELS) * scale * scale;
  std::vector<uint32_t> from(window, 1), to(window);
  std::vector<double> times;
  for (int i = 0; i < 101; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    monitor.draw(picture.data());
    benchmark::DoNotOptimize(picture.data());
    std::memcpy(to.data(), from.data(), window * sizeof(uint32_t));
    benchmark::ClobberMemory();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return 100 * bench::median(times) * 56.42;
}

double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The floor of the wake: for about 3 s a thread sleeps in poll() until the next retrace is
// due on the steady clock, its timeout rounded up to whole milliseconds as a poll-based
// host's must be, then writes a shared-memory put's 40 bytes to a peer that sleeps in poll()
// as a display server does, so that every write wakes a sleeper. The waker's processor time
// over its wall time, in percent of one core; -1 without a socket pair.
double wake_floor_percent() {
  constexpr int Retraces = 169;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return -1;
  std::thread server([peer = ends[1]] {
    char request[40];
    pollfd wait{peer, POLLIN, 0};
    while (poll(&wait, 1, -1) > 0 && read(peer, request, sizeof request) > 0) {
    }
  });
  double percent = -1;
  std::thread waker([host = ends[0], &percent] {
    using namespace std::chrono;
    const char request[40] = {};
    pollfd wait{host, POLLIN, 0};
    const double cpu0 = thread_cpu_seconds();
    const auto start = steady_clock::now();
    for (int retrace = 1; retrace <= Retraces; ++retrace) {
      const auto due = start +
                       duration_cast<steady_clock::duration>(duration<double>(retrace / 56.42));
      for (auto left = due - steady_clock::now(); left > left.zero();
           left = due - steady_clock::now())
        poll(&wait, 1, static_cast<int>(ceil<milliseconds>(left).count()));
      if (write(host, request, sizeof request) != sizeof request) return;
    }
    percent = 100 * (thread_cpu_seconds() - cpu0) /
              duration<double>(steady_clock::now() - start).count();
  });
  waker.join();
  shutdown(ends[0], SHUT_WR);
  server.join();
  close(ends[0]);
  close(ends[1]);
  return percent;
}

void BM_WindowHostCpu(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  std::optional<bench::VirtualDisplay> own;
  if (access("/usr/bin/Xvfb", X_OK) == 0) own.emplace(640 * 4, 400 * 4);
  if (own && !own->ready()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    state.SkipWithError("no display: install Xvfb or run in a desktop session");
    return;
  }
  const std::string directory = bench::game_directory().path();
  const std::string script = directory + "/window.script";
  write_text_file(script, WindowScript);
  double title = 0, race = 0;
  for (auto _ : state) {
    ChildProcess game;
    if (!game.start({TALMORIX_BINARY, "--data", directory, "--script", script, "--scale",
                     std::to_string(scale)},
                    {}, "/dev/null", "/dev/null")) {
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
  const double floor = race_floor_percent(scale);
  const double wake = wake_floor_percent();
  if (wake < 0) {
    state.SkipWithError("the wake's floor could not be measured");
    return;
  }
  const double RaceGoals[] = {0, 1, 2, 4};
  state.counters["title_cpu_pct"] = title;
  state.counters["title_goal_pct"] = 0.5;
  state.counters["race_cpu_pct"] = race;
  state.counters["race_floor_pct"] = floor;
  state.counters["race_goal_pct"] = RaceGoals[scale];
  state.counters["race_to_floor"] = floor > 0 ? race / floor : 0;
  state.counters["race_wake_floor_pct"] = wake;
  state.counters["race_to_whole_floor"] = floor + wake > 0 ? race / (floor + wake) : 0;
}
BENCHMARK(BM_WindowHostCpu)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
