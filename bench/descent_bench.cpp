// The long descent to its goal, as a player's run of the game's executable: the recording in
// bench/recordings (a keys-steered run, cut at the goal) replayed headless by a child process,
// its wall time and its processor time, beside a memset of the same plane bytes in this
// process.
//
// The floor comes from a survey: the same recording played in this process with the
// stand-in's store observer set, each frame's runs of plane bytes set by memset into a page
// of the survey's own (survey/plane_survey.h). The machine is deterministic, so the child's
// run stores the very same bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "bench/bench_support.h"
#include "bench/survey/plane_survey.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The machine's seconds the recording lasts: its retraces at 56.42 a second.
double recording_seconds(const std::string& script) {
  std::istringstream lines(script);
  double retraces = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("wait ", 0) == 0) retraces += std::stod(line.substr(5));
  }
  return retraces / 56.42;
}

// The time the ranking took from the recorded race, which the last shot shows.
constexpr char GoalTime[] = "3\u203202\u203354";

// A game directory of the shipped courses and the recording, gone when the benchmark ends.
class DescentDirectory {
 public:
  DescentDirectory() {
    path_ = fs::temp_directory_path() / ("talmorix-descent-" + std::to_string(::getpid()));
    fs::create_directories(path_);
    std::istringstream index(file_text(fs::path(TALMORIX_DATA_DIR) / "TALMORIX.PRF"));
    for (std::string name; std::getline(index, name);) {
      if (!name.empty() && name.back() == '\r') name.pop_back();
      if (!name.empty() && name[0] != ';') copy(name);
    }
    for (const char* name : {"TALMORIX.FNT", "TALMORIX.C64", "TALMORIX.PRF"}) copy(name);
    script_ = file_text(DESCENT_RECORDING);
    std::ofstream(path_ / "descent.script", std::ios::binary) << script_;
  }
  ~DescentDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string path() const { return path_.string(); }
  const std::string& script() const { return script_; }
  // Whether the shot at the end of the run shows the recorded race's time.
  bool reached_the_goal() const {
    return file_text(path_ / "goal.txt").find(GoalTime) != std::string::npos;
  }
  void forget_the_shot() const { fs::remove(path_ / "goal.txt"); }

 private:
  void copy(const std::string& name) {
    fs::copy_file(fs::path(TALMORIX_DATA_DIR) / name, path_ / name,
                  fs::copy_options::overwrite_existing);
  }
  fs::path path_;
  std::string script_;
};

const DescentDirectory& descent_directory() {
  static const DescentDirectory directory;
  return directory;
}

// The survey's run, once for every repetition: its status and whether it reached the goal.
struct Survey {
  bench::FrameSurvey totals;
  bool reached = false;
};

const Survey& descent_survey() {
  static const Survey survey = [] {
    const DescentDirectory& directory = descent_directory();
    int status = -1;
    Survey s;
    s.totals = bench::survey_script_run(directory.path(), directory.script(), directory.path(),
                                        status);
    s.reached = status == MACHINE_OFF && directory.reached_the_goal();
    return s;
  }();
  return survey;
}

void BM_DescentToTheGoal(benchmark::State& state) {
  const DescentDirectory& directory = descent_directory();
  if (!descent_survey().reached) {
    state.SkipWithError("the survey's run did not reach the goal");
    return;
  }
  const bench::FrameSurvey& floor = descent_survey().totals;
  std::vector<double> walls, cpus;
  for (auto _ : state) {
    directory.forget_the_shot();
    ChildProcess game;
    int status = -1;
    if (!game.start({TALMORIX_BINARY, "--headless", "--data", directory.path(), "--script",
                     directory.path() + "/descent.script", "--shots", directory.path(), "--date",
                     "2026-12-24"},
                    {}, "/dev/null", "/dev/null") ||
        !game.wait(120, status) || status != MACHINE_OFF || !directory.reached_the_goal()) {
      state.SkipWithError("the replay did not reach the goal");
      return;
    }
    walls.push_back(game.wall_seconds());
    cpus.push_back(game.cpu_seconds_used());
    state.SetIterationTime(game.wall_seconds());
  }
  const double wall_ms = bench::median(walls) * 1e3;
  const double cpu_s = bench::median(cpus);
  const double floor_ms = floor.pieces_ns / 1e6;
  state.counters["wall_ms"] = wall_ms;
  state.counters["memset_ms"] = floor_ms;
  state.counters["ratio"] = floor_ms > 0 ? wall_ms / floor_ms : 0;
  state.counters["goal_ms"] = 150;
  state.counters["goal_ratio"] = floor_ms > 0 ? 150 / floor_ms : 0;
  state.counters["x_real_time"] = recording_seconds(directory.script()) * 1e3 / wall_ms;
  state.counters["goal_x_real_time"] = 1100;
  state.counters["races_per_core_s"] = cpu_s > 0 ? 1 / cpu_s : 0;
  state.counters["goal_races_per_core_s"] = 6;
  state.counters["plane_MB"] = floor.bytes / 1e6;
  state.counters["runs_M"] = floor.runs / 1e6;
}
BENCHMARK(BM_DescentToTheGoal)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
