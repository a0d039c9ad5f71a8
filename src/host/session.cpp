// What every host does for a run: the machine's configuration, the shots of the script, and
// the run of the program with the game's arguments.
#include "host/session.h"

#include <cstdio>
#include <vector>

#include "host/game_directory.h"
#include "host/shot.h"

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
  return config;
}

ScriptPlayer::ShotTaker shot_taker(const std::string& directory, Monitor& monitor,
                                   RecordingHooks& recorder) {
  // The directory is copied into the closure, but the monitor and the recorder are held by
  // reference and must outlive the returned function.
  return [directory, &monitor, &recorder](const std::string& name) {
    // Noted before the files are written, so the recording has the shot even when writing it
    // fails.
    recorder.note_shot(name);
    std::string problem = write_shot(directory, name, monitor);
    if (!problem.empty()) std::fprintf(stderr, "talmorix: shot %s: %s\n", name.c_str(), problem.c_str());
  };
}

int run_program(ProgramEntry entry, const HostOptions& options) {
  std::vector<const char*> arguments;
  for (const std::string& argument : options.game_arguments) arguments.push_back(argument.c_str());
  // The closing null is not counted: two arguments make three entries and a count of 2. The
  // pointers borrow the strings in `options`, which must stay unchanged during the run.
  arguments.push_back(nullptr);
  int status =
      machine_run(entry, static_cast<int>(options.game_arguments.size()), arguments.data());
  std::fflush(stdout);
  std::fflush(stderr);
  return status;
}
