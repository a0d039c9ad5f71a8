// The player's own directories, as the XDG base-directory and user-directory rules name them:
// where the player's data, settings and pictures go.
#pragma once

#include <functional>
#include <string>

// An environment variable's value, or nullptr when it is not set.
using Environment = std::function<const char*(const char*)>;
Environment process_environment();

// $XDG_DATA_HOME, else $HOME/.local/share; "" when neither is known. Only an absolute
// XDG_DATA_HOME counts, as the rules say (a relative one is ignored).
std::string data_home(const Environment& environment);
// $XDG_CONFIG_HOME, else $HOME/.config; "" when neither is known.
std::string config_home(const Environment& environment);

// The pictures directory, as xdg-user-dir answers for PICTURES: $XDG_PICTURES_DIR, else the
// XDG_PICTURES_DIR line of user-dirs.dirs in the config home (`"$HOME/Pictures"`, $HOME
// written out there), else $HOME itself; "" when none is known.
std::string pictures_directory(const Environment& environment);

// Where the runs a player's window keeps go (run_keeper.h): runs/ in the player's data
// directory, talmorix/ under the data home, beside the score files an installed copy writes;
// "" when no data home is known.
std::string runs_directory(const Environment& environment);
