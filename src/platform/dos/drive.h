// Drive A: on a host directory. DOS paths are resolved here, part by part and without regard
// to case, so that a name never reaches outside the directory and never passes to the host
// as it was written.
#pragma once

#include <filesystem>

#include "platform/machine.h"

void drive_reset(const MachineConfig& config);

// The host file behind an existing regular file of the drive (the score overlay first).
bool drive_find_file(const char* dos_path, std::filesystem::path* host);

// The host file that a file written under this path replaces or becomes: an existing file of
// that name in whatever case, else the name as given. False when the directory is missing or
// a directory has the name.
bool drive_file_to_write(const char* dos_path, std::filesystem::path* host);
