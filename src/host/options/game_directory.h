// Where the game's files live on the host: the game directory that becomes drive A:, and the
// directory that takes the files the game writes (its score files) when the game directory
// cannot be written, as in a copy installed for every user of the machine.
#pragma once

#include <string>
#include <vector>

#include "host/options/user_directories.h"

// The file whose presence marks a game directory.
constexpr const char* GAME_MARK_FILE = "TALMORIX.FNT";
// An installed copy: the executable in PREFIX/bin, its data in PREFIX/share/talmorix.
constexpr const char* INSTALLED_DATA = "../share/talmorix";
// The Debian package, as Debian lays out games: /usr/games/talmorix and its data in
// /usr/share/games/talmorix.
constexpr const char* PACKAGED_DATA = "../share/games/talmorix";

// The directories where the game directory of an executable that lives in `executable_dir`
// is looked for, in their order: that directory itself, ../share/talmorix beside it, then
// ../share/games/talmorix.
std::vector<std::string> game_directory_candidates(const std::string& executable_dir);
// The first of those that holds TALMORIX.FNT (in any case of letters, as the drive reads it);
// none: the executable's own directory, where the start-up then says which file is missing.
std::string default_game_directory(const std::string& executable_dir);

// The first of the files that the game cannot start without (the font, the pictures) which
// `directory` does not hold, in any case of letters; "" when it holds them all, and when it
// cannot be listed.
std::string missing_start_up_file(const std::string& directory);
// What the host adds to the game's own message when a file it starts with is missing: the
// file, where it was looked for (the directory --data gave, or every candidate), and how to
// name the right one. One line, without its line end.
std::string missing_data_hint(const std::string& file, const std::string& directory,
                              bool given_by_option, const std::vector<std::string>& searched);

// The directory for the game's written files, "" for the game directory itself:
// $TALMORIX_SCORES when it is set and not empty, whatever the game directory allows;
// otherwise, when the game directory cannot be written, talmorix/ under $XDG_DATA_HOME (when
// that is an absolute path) or under $HOME/.local/share. "" when none of these is known.
std::string score_directory(bool game_directory_writable, const Environment& environment);

// Whether this process may make files in `directory`.
bool directory_writable(const std::string& directory);

// score_directory for the game directory `game_directory`, made when it is missing. A
// directory that cannot be made is reported on standard error and returned all the same: the
// drive then writes nothing (never the game directory it was chosen to spare), and the game
// says so for each score it cannot save.
std::string score_overlay_for(const std::string& game_directory,
                              const Environment& environment = process_environment());
