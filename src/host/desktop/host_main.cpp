// The host's main(): the command line and the script first, so that a bad one ends the
// process before the machine starts, then the run in a window or without one.
#include "host/desktop/host_main.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "host/run/host_command_line.h"
#include "host/options/game_directory.h"
#include "host/options/options.h"
#include "host/options/settings.h"
#include "host/run/headless.h"
#include "host/run/stop_signals.h"
#include "host/run/verify.h"
#include "host/script/script.h"
#include "platform/dos/drive.h"

namespace {

int run(const HostOptions& options, std::optional<Script> script, ProgramEntry entry,
        WindowRun run_in_window) {
  if (options.headless) return run_headless(options, std::move(script), entry);
  return run_in_window(options, std::move(script), entry);
}

}  // namespace

int host_main(int argc, char** argv, ProgramEntry entry, WindowRun run_in_window) {
  HostOptions options;
  std::optional<Script> script;
  const std::string executable_dir = executable_directory();
  const HostOptions defaults = default_options(default_game_directory(executable_dir),
                                               host_local_date());
  if (std::optional<int> status = read_command_line(argc, argv, defaults,
                                                    settings_path(process_environment()), options,
                                                    script, true)) {
    return *status;
  }
  if (options.verify) {
    if (!options.game_arguments_given || !options.script.empty() || !options.record.empty()) {
      std::fprintf(stderr,
                   "talmorix: --verify takes recordings, and neither --script nor --record\n");
      return 2;
    }
    return verify_recordings(options.game_arguments, options, entry, stdout);
  }
  catch_stop_signals();
  ignore_file_size_signal();
  int status = run(options, std::move(script), entry, run_in_window);
  // The program may stay silent about a file it could not reach (a course map, the course
  // index), as it always did; its 0 must not tell that all went well.
  if (status == 0 && drive_failures() != 0) status = DRIVE_FAILED;
  // The game's message names no path: the host says where it looked.
  if (status == 1) {
    if (std::string file = missing_start_up_file(options.data); !file.empty()) {
      std::fprintf(stderr, "%s\n",
                   missing_data_hint(file, options.data, options.given.count("data") != 0,
                                     game_directory_candidates(executable_dir))
                       .c_str());
    }
  }
  return status;
}
