// The two ways a run reaches its window (host/window/window.h): the window room linked into
// the program (the tests and the benchmarks, which drive windows in their own process), or
// the window module that the game's executable loads only when a run asks for a window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/options/options.h"
#include "host/script/script.h"
#include "host/window/window.h"
#include "platform/machine.h"

// The window module's file, built beside the executable and installed under lib/.
constexpr const char* WINDOW_MODULE_FILE = "talmorix-window.so";
// An installed copy: PREFIX/bin/talmorix and PREFIX/lib/talmorix/talmorix-window.so.
constexpr const char* INSTALLED_WINDOW_MODULE = "../lib/talmorix";
// The Debian package: /usr/games/talmorix and /usr/lib/games/talmorix/talmorix-window.so.
constexpr const char* PACKAGED_WINDOW_MODULE = "../lib/games/talmorix";

// The window run of a program that links the window room; in a build without SDL, the
// message that there is no window and status 2.
int run_linked_window(const HostOptions& options, std::optional<Script> script, ProgramEntry entry);

// The paths where the window module of an executable in `executable_dir` is looked for, in
// their order: that directory itself (a build tree), INSTALLED_WINDOW_MODULE, then
// PACKAGED_WINDOW_MODULE beside it.
std::vector<std::string> window_module_candidates(const std::string& executable_dir);

// The window run through the first of the candidates of this executable that is there. None
// there, one that does not load (a library missing, a file damaged) or the module of another
// build: the player is told which and where, and to run with --headless, and the status is 2,
// as for no display; the machine never starts.
int run_window_module(const HostOptions& options, std::optional<Script> script, ProgramEntry entry);
