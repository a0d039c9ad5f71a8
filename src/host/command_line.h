// The host's command line and its script, read before the machine starts, the same for
// every host: --help and --version are answered, a bad option or script is said on standard
// error, and only a command line that asks for a run goes on.
#pragma once

#include <optional>
#include <string>

#include "host/options.h"
#include "host/script.h"

// Parses argv into `options` (`default_data` is the game directory unless --data names one;
// today is the host's local date) and loads the script that --script names into `script`.
// Returns nothing when the run is to go ahead, else the process's exit status: 0 after the
// help or the version, 2 for a bad command line or script.
std::optional<int> read_command_line(int argc, char** argv, const std::string& default_data,
                                     HostOptions& options, std::optional<Script>& script);
