// The player's settings file: the options that are a player's taste (the window's scale,
// full screen, grab, the mouse scale, the key rate and the game's n, options.h), kept so that
// they need not be typed at every start.
//
//   $XDG_CONFIG_HOME/talmorix/talmorix.conf (or ~/.config/talmorix/talmorix.conf)
//
// A short commented file of `NAME = VALUE` lines; '#' starts a comment. A window run reads it
// at the start and takes the command line over it; a headless run does not read it, so that
// a script or a recording plays alike on every machine. A line that does not read (no '=',
// an unknown name, a value out of range) is said on standard error with its number and
// ignored. --save-settings writes the file from the options of its run.
#pragma once

#include <string>
#include <vector>

#include "host/options/options.h"
#include "host/options/user_directories.h"

// Where the file is; "" when neither XDG_CONFIG_HOME nor HOME is known.
std::string settings_path(const Environment& environment);

// Takes the settings of the file's text over `options`; each line that does not read gives a
// message "PATH:N: what is wrong; the line is ignored" in `problems`.
void read_settings(const std::string& text, const std::string& path, HostOptions& options,
                   std::vector<std::string>& problems);

// The file's text for the taste of `options`, commented.
std::string settings_text(const HostOptions& options);

// Writes the file (its directory made when missing; a new file renamed over the old one, so
// that a failure leaves the old as it was). "" when written, else the path and the reason.
std::string write_settings(const std::string& path, const HostOptions& options);

// The options of a run: the command line over `defaults`, and for a window run over the
// settings file at `path` too ("" for none), whose problems go into `problems` (a file that
// is not there is none).
OptionsResult options_for_run(int argc, const char* const* argv, const HostOptions& defaults,
                              const std::string& path, HostOptions& options,
                              std::vector<std::string>& problems);
