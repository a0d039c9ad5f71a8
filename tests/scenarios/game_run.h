// Whole runs of the program in this process: a game directory made from the build's data
// files, the program run on it headless in virtual time with a player's hooks or a script,
// and the checks of what a run leaves in the directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/face/cpu.h"
#include "platform/face/dos.h"
#include "platform/face/pc98.h"
#include "platform/machine.h"

// Where the build put the talmorix binary and the data files beside it.
std::filesystem::path build_directory();

// A fresh, empty directory under the system's temporary directory, named after `what`.
std::filesystem::path fresh_directory(const std::string& what);

// The tests' own courses (tests/data/courses), whose races reach their goal with the mouse
// held still, as the shipped ones do not: index and maps, under the shipped files' names.
std::filesystem::path test_courses_directory();
// The shipped font and character images and the tests' own courses, copied into `dir`.
void copy_game_data(const std::filesystem::path& dir);
// The shipped data files (font, character images, course index, maps) copied into `dir`.
void copy_shipped_game_data(const std::filesystem::path& dir);
// The map file names of the shipped course index, in its order; the tests' own index lists
// the same names.
std::vector<std::string> shipped_maps();

void write_file(const std::filesystem::path& path, const std::string& bytes);
std::string read_file(const std::filesystem::path& path);  // "" when it cannot be read

struct GameRun {
  int status = -1;
  std::string out;  // the console text that reached the host's standard output
  std::string err;  // the echo of what the program printed while its display was up
};

// Runs the program on the game directory, its input given by `player` (which may be null),
// until the program ends or the machine is switched off.
GameRun run_game(const std::filesystem::path& dir, HostHooks* player, unsigned memory_kb = 512);
// The same with an input script; the machine is switched off when the script is used up.
GameRun run_game_script(const std::filesystem::path& dir, const std::string& script,
                        unsigned memory_kb = 512);
// The same, with `watcher`'s on_retrace called after the script's at every retrace.
GameRun run_game_script_watched(const std::filesystem::path& dir, const std::string& script,
                                HostHooks* watcher, unsigned memory_kb = 512);

// The par that docs/courses.md gives the map (its table's fourth column, "m:ss.hh"), or "".
std::string documented_par(const std::string& map);

// "" when `bytes` is a complete score file as the game writes it: ten lines of a name of ten
// printable characters, a blank, a key of 0..65535 right-aligned in five places, a blank and
// a date of one to eight printable characters, CR LF after each, keys in rising order.
// Otherwise what is wrong with it.
std::string score_file_fault(const std::string& bytes);

// The drive's unfinished files (a new file that was not closed) left in `dir`.
std::vector<std::string> unfinished_files(const std::filesystem::path& dir);
