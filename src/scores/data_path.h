// The full path of a data file: the program's directory followed by the file's name.
#pragma once

#include <cstdint>

// Joins program_directory and name into target, a buffer of size bytes. False, with target
// left empty, when the joined path and its terminator do not fit: such a file is treated as
// one that cannot be opened.
bool data_path(const char* name, char* target, int16_t size);
