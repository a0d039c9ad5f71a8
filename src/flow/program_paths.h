// Paths of the program's data files: each is the program's own directory followed by the
// file name.
#pragma once

// False once the program's own directory was too long to hold; every data path is then
// refused.
extern bool program_directory_whole;

// target (DOS_PATH_MAX bytes) := program_directory followed by name. When the two do not fit,
// target is made empty, which no file answers to, and the result is false: a path too long
// for the drive is refused like a missing file rather than cut to name some other file.
bool program_file_path(const char* name, char* target);
