// The host's main(): the command line and the script first, so that a bad one ends the
// process before the machine starts, then the run in a window or without one.
#include "host/host_main.h"

#include <cstdio>
#include <optional>
#include <string>

#include "host/command_line.h"
#include "host/game_directory.h"
#include "host/headless.h"
#include "host/options.h"
#include "host/script.h"
#include "host/window.h"

int host_main(int argc, char** argv, ProgramEntry entry) {
  HostOptions options;
  std::optional<Script> script;
  const std::string data = default_game_directory(executable_directory());
  if (std::optional<int> status = read_command_line(argc, argv, data, options, script)) {
    return *status;
  }
  if (options.headless) return run_headless(options, std::move(script), entry);
#ifdef TALMORIX_HAVE_SDL
  return run_window(options, std::move(script), entry);
#else
  std::fprintf(stderr,
               "talmorix: this build has no window (SDL2 was not found); run with --headless\n");
  return 2;
#endif
}
