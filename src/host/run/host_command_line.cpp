// The command line and the script first, so that a bad one ends the process before the
// machine starts.
#include "host/run/host_command_line.h"

#include <cstdio>
#include <vector>

#include "host/options/escaped_text.h"
#include "host/options/settings.h"
#ifndef __EMSCRIPTEN__
#include "host/script/run_link.h"  // zlib: the desktop's alone
#endif

std::optional<int> read_command_line(int argc, char** argv, const HostOptions& defaults,
                                     const std::string& settings, HostOptions& options,
                                     std::optional<Script>& script, bool keeps_settings) {
  std::vector<std::string> settings_problems;
  OptionsResult parsed = options_for_run(argc, argv, defaults, settings, options,
                                         settings_problems);
  for (const std::string& problem : settings_problems) {
    std::fprintf(stderr, "talmorix: %s\n", problem.c_str());
  }
  switch (parsed.outcome) {
    case OptionsOutcome::help: std::fputs(options_help(), stdout); return 0;
    case OptionsOutcome::version: std::fputs(options_version(), stdout); return 0;
    case OptionsOutcome::error: std::fprintf(stderr, "%s\n", parsed.message.c_str()); return 2;
    case OptionsOutcome::run: break;
  }
  // Watching plays a recording as it was and writes nothing of the player's.
  if (!options.watch.empty() && (!options.script.empty() || !options.record.empty() ||
                                 options.verify || options.save_settings || options.headless)) {
    std::fprintf(stderr,
                 "talmorix: --watch plays a recording in the window, and takes none of --script, "
                 "--record, --verify, --save-settings and --headless (--verify FILE replays a "
                 "recording headless)\n");
    return 2;
  }
  // MENDED M19: with no place for the file (neither XDG_CONFIG_HOME nor HOME), --save-settings
  // did nothing and said nothing; the run now ends before it starts, as any failed save does.
  if (options.save_settings && (keeps_settings || !settings.empty())) {
    if (std::string problem = write_settings(settings, options); !problem.empty()) {
      std::fprintf(stderr, "talmorix: --save-settings: %s\n", problem.c_str());
      return 2;
    }
    std::fprintf(stderr, "talmorix: settings written to %s\n", escaped(settings).c_str());
  }
  script.reset();
  if (!options.script.empty()) {
    script.emplace();
    std::string problem;
    if (!load_script(options.script, *script, problem)) {
      std::fprintf(stderr, "talmorix: %s\n", problem.c_str());
      return 2;
    }
  }
  if (!options.watch.empty()) {
    script.emplace();
    std::string problem = "--watch is the desktop window's; the page watches a run from its link";
#ifndef __EMSCRIPTEN__
    if (!load_watched_run(options.watch, *script, problem))
#endif
    {
      std::fprintf(stderr, "talmorix: %s\n", problem.c_str());
      return 2;
    }
  }
  return std::nullopt;
}
