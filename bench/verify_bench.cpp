// The verifier: the recording of a keys-steered race down DESCENT (bench/data/, made by the
// keys-steered test player of tests/scenarios) replayed and checked in this process, its time
// beside the goal of 500 times real time (its 178 machine seconds in under 0.36 s); and
// `talmorix --verify` on 100 recordings of the shipped courses, one child process a file on
// every core, in races a second and races a second per core.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/program.h"
#include "host/options/options.h"
#include "host/run/verify.h"
#include "host/script/script.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

const fs::path Recordings = fs::path(TALMORIX_SOURCE_DIR) / "bench" / "data";

HostOptions verify_options() {
  HostOptions options;
  options.data = TALMORIX_DATA_DIR;
  return options;
}

// The machine seconds of a recording's run.
double machine_seconds(const fs::path& file) {
  Script script;
  std::string problem;
  if (!load_script(file.string(), script, problem) || script.recording() == nullptr) return 0;
  return static_cast<double>(script.recording()->end_retraces) / script.recording()->refresh_hz;
}

void BM_VerifyDescent(benchmark::State& state) {
  const fs::path file = Recordings / "descent.recording";
  const double seconds = machine_seconds(file);
  FILE* lines = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    if (!verify_recording(file.string(), verify_options(), talmorix_main, lines)) {
      state.SkipWithError("the recording of DESCENT did not verify");
      break;
    }
  }
  std::fclose(lines);
  state.counters["machine_s"] = seconds;
  state.counters["times_real_time"] =
      benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["goal_times_real_time"] = 500;
  state.counters["goal_ms"] = 400;
}
BENCHMARK(BM_VerifyDescent)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

size_t usable_cores() {
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<size_t>(CPU_COUNT(&set)) : 1;
}

// 100 recordings: the six courses' in turn, each file a copy of its own.
std::vector<std::string> hundred_recordings(const fs::path& dir) {
  std::vector<fs::path> courses;
  for (const auto& entry : fs::directory_iterator(Recordings)) {
    if (entry.path().extension() == ".recording") courses.push_back(entry.path());
  }
  std::sort(courses.begin(), courses.end());
  std::vector<std::string> files;
  fs::create_directories(dir);
  for (size_t i = 0; i < 100 && !courses.empty(); ++i) {
    const fs::path copy =
        dir / (std::to_string(i) + "-" + courses[i % courses.size()].filename().string());
    fs::copy_file(courses[i % courses.size()], copy, fs::copy_options::overwrite_existing);
    files.push_back(copy.string());
  }
  return files;
}

void BM_VerifyHundredRecordings(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() /
                       ("talmorix-verify-bench-" + std::to_string(getpid()));
  const std::vector<std::string> files = hundred_recordings(dir);
  std::vector<std::string> arguments{"--verify", "--data", TALMORIX_DATA_DIR};
  arguments.insert(arguments.end(), files.begin(), files.end());
  rusage before{}, after{};
  getrusage(RUSAGE_CHILDREN, &before);
  for (auto _ : state) {
    std::vector<std::string> argv{TALMORIX_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess verifier;
    int status = -1;
    if (!verifier.start(argv, {}, "/dev/null", "/dev/null") || !verifier.wait(600, status) ||
        status != 0) {
      state.SkipWithError("not every recording verified");
      break;
    }
  }
  getrusage(RUSAGE_CHILDREN, &after);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  const double processor = seconds(after.ru_utime) - seconds(before.ru_utime) +
                           seconds(after.ru_stime) - seconds(before.ru_stime);
  fs::remove_all(dir);
  const double cores = static_cast<double>(usable_cores());
  state.counters["races"] = static_cast<double>(files.size());
  state.counters["cores"] = cores;
  state.counters["races_per_s"] = benchmark::Counter(static_cast<double>(files.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate);
  state.counters["races_per_s_per_core"] =
      benchmark::Counter(static_cast<double>(files.size()) / cores,
                         benchmark::Counter::kIsIterationInvariantRate);
  // What one core does when it has the races to itself: races a processor second.
  state.counters["races_per_cpu_s"] = processor > 0
                                          ? static_cast<double>(files.size()) *
                                                static_cast<double>(state.iterations()) / processor
                                          : 0;
}
BENCHMARK(BM_VerifyHundredRecordings)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
