// A screen shot: the picture, the text VRAM and the readable text of the screen as they are
// at this moment, as three files NAME.png, NAME.tvram and NAME.txt in a directory.
#pragma once

#include <cstdint>
#include <string>

#include "host/options/user_directories.h"
#include "host/picture/monitor.h"

constexpr int TVRAM_DUMP_BYTES = 8000;

// Creates the directory when it is missing. Returns "" when all three were written, else
// what went wrong. The three are put in place together once each is whole, so a failure (a
// full disk) leaves none of them behind. A name that is already there is replaced only when
// the files there are an earlier shot's (NAME.png a shot's picture, NAME.tvram of a dump's
// size, NAME.txt if there a screen's text), never through a link: else nothing is written
// and the message says which file is in the way.
std::string write_shot(const std::string& directory, const std::string& name, Monitor& monitor);

// The first 2000 cell words, then the first 2000 attribute words, 16-bit little-endian.
std::string tvram_dump();

// The message of a file that could not be written: its path and why (an errno value).
std::string cannot_write(const std::string& path, int error);

// 8-bit RGB, no time stamp or other varying chunk, so that the same pixels always give the
// same bytes. Returns "" or what went wrong: the path and the reason.
std::string write_png(const std::string& path, const uint32_t* pixels, int width, int height);

// Where PrintScreen's shots go: the --shots directory when the command line gave one, else
// the player's pictures directory (user_directories.h), else the current directory.
std::string print_screen_directory(const std::string& shots, bool shots_given,
                                   const Environment& environment);

// PrintScreen's shot: the monitor's picture as talmorix-NNN.png in `directory` (made when
// missing), the first free number from 001 (a name taken by anything, a dangling link
// included, is not free), written as a new file whole or not at all. `stem` is set to
// "talmorix-NNN" before the file is written, and `path` to where it goes. Returns "" or what
// went wrong.
std::string write_numbered_shot(const std::string& directory, Monitor& monitor, std::string& stem,
                                std::string& path);
