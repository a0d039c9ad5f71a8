// The drive's name lookups: a course index of many names that open nothing, in a game
// directory of many files. Each lookup costs a status of the directory and a hash look-up in
// the listing kept of it, whatever the directory holds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "flow/course_selection.h"
#include "platform/machine.h"
#include "text/program_paths.h"

namespace {

namespace fs = std::filesystem;

void BM_CourseIndexOfMissingNames(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const int names = 20000;
  fs::path dir = fs::temp_directory_path() / ("talmorix-bench-drive-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (int i = 0; i < files; ++i) std::ofstream(dir / ("FILE" + std::to_string(i) + ".MAP"));
  {
    std::ofstream index(dir / "TALMORIX.PRF", std::ios::binary);
    for (int i = 0; i < names; ++i) index << "NONE" << i << ".MAP\r\n";
  }
  // The drive keeps a listing once the directory has stood unchanged for a second.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  MachineConfig config;
  config.drive_root = dir.string();
  config.host_stdout = nullptr;
  config.host_stderr = nullptr;
  machine_reset(config);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    program_directory[0] = '\0';
    CourseEntry list[MAX_COURSES];
    benchmark::DoNotOptimize(load_course_index("TALMORIX.PRF", list, MAX_COURSES));
  }
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  state.counters["ns_per_name"] =
      spent.count() / (static_cast<double>(names) * static_cast<double>(state.iterations()));
  state.counters["goal_ns_per_name"] = 5000;
  fs::remove_all(dir);
}
// The same time a name in a directory of 20 files and of 20,000.
BENCHMARK(BM_CourseIndexOfMissingNames)->Arg(20)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
