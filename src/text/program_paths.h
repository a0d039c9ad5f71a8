// The program's own directory and the paths of its data files: each is that directory
// followed by the file name.
#pragma once

#include "platform/face/dos.h"

// The directory of the program's own path (argv[0]), its separator included.
extern char program_directory[DOS_PATH_MAX];

// False once the program's own directory was too long to hold; every data path is then
// refused.
extern bool program_directory_whole;

// target (DOS_PATH_MAX bytes) := program_directory followed by name. When the two do not fit,
// target is made empty, which no file answers to, and the result is false: a path too long
// for the drive is refused like a missing file rather than cut to name some other file.
bool program_file_path(const char* name, char* target);

// target (DOS_PATH_MAX bytes) := the directory part of path, up to and with its last `\` or
// `:`; nullptr (and target empty) when that does not fit.
char* directory_of(const char* path, char* target);
