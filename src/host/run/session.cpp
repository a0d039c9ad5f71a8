// The run sequence that every host goes through, with the machine's configuration from the
// command line and the game's arguments.
#include "host/run/session.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/options/escaped_text.h"
#include "host/options/game_directory.h"
#include "host/picture/shot.h"
#include "host/run/replay_drive.h"
#include "host/run/stop_signals.h"
#ifndef __EMSCRIPTEN__
#include "host/script/run_link.h"
#endif

namespace {

KeptRunsObserver kept_runs_observer;
std::string shipped_game_directory;

// Where the game directory cannot be written, the files the game writes go to the score
// directory.
// A recording's replay runs on its own drive, which holds no score directory.
MachineConfig session_config(const HostOptions& options, bool virtual_time,
                             const std::string& replay_drive) {
  MachineConfig config;
  config.refresh_hz = options.refresh_hz;
  config.virtual_time = virtual_time;
  config.memory_kb = options.memory_kb;
  config.drive_root = replay_drive.empty() ? options.data : replay_drive;
  config.score_overlay = replay_drive.empty() ? score_overlay_for(options.data) : "";
  config.date = options.date;
  config.host_stdout = stdout;
  config.host_stderr = stderr;
  config.shown_path = escaped;
  return config;
}

// Writes the script's shots into `directory`, each noted in the recording of the run (when
// one is made); a failure is reported on standard error and the run goes on.
ScriptPlayer::ShotTaker shot_taker(const std::string& directory, Monitor& monitor,
                                   RecordingHooks& recorder) {
  return [directory, &monitor, &recorder](const std::string& name) {
    recorder.note_shot(name);
    std::string problem = write_shot(directory, name, monitor);
    if (!problem.empty()) {
      std::fprintf(stderr, "talmorix: shot %s: %s\n", name.c_str(), problem.c_str());
    }
  };
}

// machine_run with the game's arguments of the command line; its status.
int run_program(ProgramEntry entry, const HostOptions& options) {
  std::vector<const char*> arguments;
  for (const std::string& argument : options.game_arguments) arguments.push_back(argument.c_str());
  arguments.push_back(nullptr);
  int status = machine_run(entry, static_cast<int>(options.game_arguments.size()),
                           arguments.data());
  std::fflush(stdout);
  std::fflush(stderr);
  return status;
}

// In front of every other hook: a stop signal switches the machine off at the next tick or
// retrace, and nothing else happens there then.
class StopWatch : public HostHooks {
 public:
  explicit StopWatch(HostHooks* inner) : inner_(inner) {}
  void on_retrace(uint64_t k) override {
    if (!stopped()) inner_->on_retrace(k);
  }
  void on_mouse_tick(uint64_t j) override {
    if (!stopped()) inner_->on_mouse_tick(j);
  }
  void wait_until(double t) override {
    if (!stopped()) inner_->wait_until(t);
  }
  void on_wait_point() override {
    if (!stopped()) inner_->on_wait_point();
  }

 private:
  bool stopped() {
    if (stop_signal_caught() == 0) return false;
    machine_power_off();
    return true;
  }
  HostHooks* inner_;
};

// The options of a recording's run in place of the command line's: those that change what
// the game does. One that the command line gave otherwise is said and left.
HostOptions replay_options(const HostOptions& options, const RecordingHeading& heading) {
  HostOptions replay = options;
  replay.date = heading.date;
  replay.memory_kb = heading.memory_kb;
  replay.refresh_hz = heading.refresh_hz;
  replay.game_arguments = heading.game_arguments;
  const bool date_differs = options.date.year != heading.date.year ||
                            options.date.month != heading.date.month ||
                            options.date.day != heading.date.day;
  const struct {
    const char* name;
    bool differs;
  } Given[] = {{"date", date_differs},
               {"memory", options.memory_kb != heading.memory_kb},
               {"refresh", options.refresh_hz != heading.refresh_hz}};
  for (const auto& given : Given) {
    if (options.given.count(given.name) != 0 && given.differs) {
      std::fprintf(stderr, "talmorix: the recording's --%s stands in place of the command line's\n",
                   given.name);
    }
  }
  if (options.game_arguments_given && options.game_arguments != heading.game_arguments) {
    std::fprintf(stderr,
                 "talmorix: the recording's game arguments stand in place of the command line's\n");
  }
  std::string program = options_version();
  while (!program.empty() && program.back() == '\n') program.pop_back();
  if (heading.program != program) {
    std::fprintf(stderr, "talmorix: the recording was made by %s, this is %s\n",
                 escaped(heading.program).c_str(), program.c_str());
  }
  return replay;
}

}  // namespace

std::string replayed_name(const HostOptions& options) {
  if (options.watch.empty()) return escaped(options.script);
#ifndef __EMSCRIPTEN__  // the page watches no file (host_command_line.cpp)
  if (is_run_link(options.watch)) return "the link";
#endif
  return escaped(options.watch);
}

int run_session(const HostOptions& given_options, std::optional<Script> script, ProgramEntry entry,
                HostBody& body) {
  const RecordingHeading* heading = script ? script->recording() : nullptr;
  const HostOptions options = heading ? replay_options(given_options, *heading) : given_options;
  // MENDED M30: a recording replayed where the score files or the courses were not its run's
  // drifted off into another run, silently. It now replays on the files its run read alone,
  // and a game file that differs is named before anything plays.
  ReplayDrive replay_drive;
  if (heading != nullptr) {
    if (std::string problem = replay_drive.make(*heading, options.data); !problem.empty()) {
      std::fprintf(stderr, "talmorix: %s: %s\n", replayed_name(options).c_str(), problem.c_str());
      return 2;
    }
  }
  const MachineConfig config = session_config(options, body.traits().virtual_time,
                                              replay_drive.directory());
  machine_reset(config);
  RecordingHooks recorder;
  if (!shipped_game_directory.empty()) recorder.set_shipped_directory(shipped_game_directory);
  // A replay keeps nothing: its races were the run's.
  std::optional<RunKeeper> keeper;
  if (!options.keep_runs.empty() && heading == nullptr) {
    std::vector<std::string> scores{config.drive_root};
    if (!config.score_overlay.empty()) scores.insert(scores.begin(), config.score_overlay);
    keeper.emplace(options.keep_runs, scores);
    if (kept_runs_observer) keeper->set_observer(kept_runs_observer);
    keeper->prune();
    recorder.set_keeper(&*keeper);
  }
  std::optional<ScriptPlayer> player;
  if (script) {
    // A watched run writes nothing of the player's: its shots are not taken.
    ScriptPlayer::ShotTaker take_shot = [](const std::string&) {};
    if (options.watch.empty()) take_shot = shot_taker(options.shots, body.monitor(), recorder);
    player.emplace(std::move(*script), std::move(take_shot),
                   body.traits().power_off_when_script_used_up);
  }
  HostHooks* hooks = nullptr;
  if (!hooks_for_run(options, &body, recorder, hooks)) return 2;
  body.take_controls(player ? &*player : nullptr, &recorder);
  StopWatch watch(hooks);
  machine_set_hooks(&watch);
  recorder.watch([&] {
    if (player) player->power_on();
  });
  body.before_start();
  int status = run_program(entry, options);
  machine_set_hooks(nullptr);
  body.take_controls(nullptr, nullptr);
  if (std::string problem; !recorder.finish(status, problem)) {
    std::fprintf(stderr, "talmorix: %s\n", problem.c_str());
    return 2;
  }
  if (status == 0 && keeper && keeper->failed()) return RUN_NOT_KEPT;
  return status;
}

void set_shipped_game_directory(std::string directory) {
  shipped_game_directory = std::move(directory);
}

void set_kept_runs_observer(KeptRunsObserver observer) { kept_runs_observer = std::move(observer); }
