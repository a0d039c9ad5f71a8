// The command line and the script first, so that a bad one ends the process before the
// machine starts.
#include "host/command_line.h"

#include <cstdio>

std::optional<int> read_command_line(int argc, char** argv, const std::string& default_data,
                                     HostOptions& options, std::optional<Script>& script) {
  OptionsResult parsed = parse_options(argc, argv, default_data, host_local_date(), options);
  switch (parsed.outcome) {
    case OptionsOutcome::help: std::fputs(options_help(), stdout); return 0;
    case OptionsOutcome::version: std::fputs(options_version(), stdout); return 0;
    case OptionsOutcome::error: std::fprintf(stderr, "%s\n", parsed.message.c_str()); return 2;
    case OptionsOutcome::run: break;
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
  return std::nullopt;
}
