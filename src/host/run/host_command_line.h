// The host's command line and its script, read before the machine starts, the same for
// every host: --help and --version are answered, a bad option or script is said on standard
// error, and only a command line that asks for a run goes on.
#pragma once

#include <optional>
#include <string>

#include "host/options/options.h"
#include "host/script/script.h"

// Parses argv over `defaults` into `options`, for a window run with the settings file at
// `settings` between the two (its problems are said and the run goes on), writes that file
// when --save-settings asks, and loads the script that --script names into `script`.
// `keeps_settings` says that the host keeps a settings file, so that a `settings` of "" means
// there is no place for it (--save-settings then fails); a host that keeps none passes "" and
// false. Returns nothing when the run is to go ahead, else the process's exit status: 0 after
// the help or the version, 2 for a bad command line or script or settings that could not be
// written.
std::optional<int> read_command_line(int argc, char** argv, const HostOptions& defaults,
                                     const std::string& settings, HostOptions& options,
                                     std::optional<Script>& script, bool keeps_settings = false);
