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
// ignored. --save-settings changes the lines of the options its run was given and keeps
// every other line as it is.
//
// The file is outside text: only a regular file of at most MOST_SETTINGS_BYTES is read (a
// FIFO that no one writes, a link to /dev/zero, a directory are said and left alone), and
// every message shows its path and words escaped (host/escaped_text.h).
#pragma once

#include <sys/types.h>

#include <cstddef>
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

// The most a settings file may hold: what --save-settings writes is well under 2 KB.
constexpr size_t MOST_SETTINGS_BYTES = static_cast<size_t>(64) << 10;

// What read_settings_file found.
struct SettingsFile {
  bool found = false;  // false: nothing is there
  std::string text;
  mode_t mode = 0;  // the file's permission bits
  uid_t owner = 0;
  gid_t group = 0;
};

// Reads the file at `path` (a symbolic link followed) without waiting on it: "" when read or
// when nothing is there (`file.found` says which), else why it was not read ("a FIFO, not a
// regular file", "larger than 65536 bytes", "cannot read: Permission denied").
std::string read_settings_file(const std::string& path, SettingsFile& file,
                               size_t most_bytes = MOST_SETTINGS_BYTES);

// The file's text for the taste of `options`, commented: the file --save-settings makes
// where there was none.
std::string settings_text(const HostOptions& options);

// `old_text` with the settings that the command line gave (TasteSetting::given) set to this
// run's values: each line that sets one gets the new value (its indent and its comment kept);
// a setting that no line sets takes the place of its commented `# NAME =` line, else a line
// of its own at the end. Every other line stays byte for byte.
std::string updated_settings_text(const std::string& old_text, const HostOptions& options);

// Writes the file: the old file's text updated (updated_settings_text), or settings_text
// where there is none; its directory made when missing. A symbolic link is written through
// to the file it names, and the file keeps its permissions. Each writer writes a new file of
// its own and renames it over the old one while it holds the directory's lock, so a failure
// leaves the old as it was and two writers at once each see the other's change. "" when
// written, else the path and the reason (a file that cannot be read is not replaced).
std::string write_settings(const std::string& path, const HostOptions& options);

// The options of a run: the command line over `defaults`, and for a window run over the
// settings file at `path` too ("" for none), whose problems go into `problems` (a file that
// is not there is none).
OptionsResult options_for_run(int argc, const char* const* argv, const HostOptions& defaults,
                              const std::string& path, HostOptions& options,
                              std::vector<std::string>& problems);
