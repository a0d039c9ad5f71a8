// The host's main(): the command line and the script first, so that a bad one ends the
// process before the machine starts, then the run in a window or without one.
#include "host/host_main.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/game_directory.h"
#include "host/headless.h"
#include "host/options.h"
#include "host/script.h"
#include "host/settings.h"
#include "host/stop_signals.h"
#include "host/window.h"

namespace {

// Takes the script by value and moves it on, so the caller's copy must not be used after this
// call. A build without SDL can still run headless, and a windowed run there returns 2.
int run(const HostOptions& options, std::optional<Script> script, ProgramEntry entry) {
  if (options.headless) return run_headless(options, std::move(script), entry);
#ifdef TALMORIX_HAVE_SDL
  return run_window(options, std::move(script), entry);
#else
  std::fprintf(stderr,
               "talmorix: this build has no window (SDL2 was not found); run with --headless\n");
  return 2;
#endif
}

}  // namespace

// The executable's directory is kept for the whole call because it is needed twice: for the
// default game directory before the run, and for the list of places named in the hint after it.
int host_main(int argc, char** argv, ProgramEntry entry) {
  HostOptions options;
  const std::string executable_dir = executable_directory();
  const std::string settings = settings_path(process_environment());
  std::vector<std::string> settings_problems;
  OptionsResult parsed =
      options_for_run(argc, argv,
                      default_options(default_game_directory(executable_dir), host_local_date()),
                      settings, options, settings_problems);
  // These are printed before the outcome is looked at, so they appear even with a help or version
  // request, and by themselves they do not end the run.
  for (const std::string& problem : settings_problems) {
    std::fprintf(stderr, "talmorix: %s\n", problem.c_str());
  }
  switch (parsed.outcome) {
    case OptionsOutcome::help:
      std::fputs(options_help(), stdout);
      return 0;
    case OptionsOutcome::version:
      std::fputs(options_version(), stdout);
      return 0;
    case OptionsOutcome::error:
      std::fprintf(stderr, "%s\n", parsed.message.c_str());
      return 2;
    case OptionsOutcome::run:
      break;
  }

  // Reached only when the outcome is a run, so a help request writes no settings. A successful
  // write does not end the process: the run goes on with the same options.
  if (options.save_settings) {
    if (std::string problem = write_settings(settings, options); !problem.empty()) {
      std::fprintf(stderr, "talmorix: --save-settings: %s\n", problem.c_str());
      return 2;
    }
    std::fprintf(stderr, "talmorix: settings written to %s\n", settings.c_str());
  }

  std::optional<Script> script;
  // An empty name leaves the optional empty, which run_headless takes as a run without a script
  // player.
  if (!options.script.empty()) {
    script.emplace();
    std::string problem;
    if (!load_script(options.script, *script, problem)) {
      std::fprintf(stderr, "talmorix: %s\n", problem.c_str());
      return 2;
    }
  }
  // Comes after the last early return, just before the run.
  catch_stop_signals();
  int status = run(options, std::move(script), entry);
  // The game's message names no path: the host says where it looked.
  if (status == 1) {
    // Status 1 alone does not prove that a file is missing, so the hint is printed only when a
    // missing file is found. The status returned stays 1 either way.
    if (std::string file = missing_start_up_file(options.data); !file.empty()) {
      std::fprintf(stderr, "%s\n",
                   missing_data_hint(file, options.data, options.given.count("data") != 0,
                                     game_directory_candidates(executable_dir))
                       .c_str());
    }
  }
  return status;
}
