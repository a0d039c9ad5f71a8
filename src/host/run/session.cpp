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
#include "host/run/stop_signals.h"

namespace {

// Where the game directory cannot be written, the files the game writes go to the score
// directory.
MachineConfig session_config(const HostOptions& options, bool virtual_time) {
  MachineConfig config;
  config.refresh_hz = options.refresh_hz;
  config.virtual_time = virtual_time;
  config.memory_kb = options.memory_kb;
  config.drive_root = options.data;
  config.score_overlay = score_overlay_for(options.data);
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

 private:
  bool stopped() {
    if (stop_signal_caught() == 0) return false;
    machine_power_off();
    return true;
  }
  HostHooks* inner_;
};

}  // namespace

int run_session(const HostOptions& options, std::optional<Script> script, ProgramEntry entry,
                HostBody& body) {
  machine_reset(session_config(options, body.traits().virtual_time));
  RecordingHooks recorder;
  std::optional<ScriptPlayer> player;
  if (script) {
    player.emplace(std::move(*script), shot_taker(options.shots, body.monitor(), recorder),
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
  return status;
}
