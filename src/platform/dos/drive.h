// Drive A: on a host directory. DOS paths are resolved here, part by part and without regard
// to case, so that a name never reaches outside the directory and never passes to the host
// as it was written.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/machine.h"

// The name of a file being written until it is closed complete: this prefix and six
// characters, hidden beside its target. The drive never finds such a name.
constexpr std::string_view TEMPORARY_PREFIX = ".talmorix-";

// Mounts the drive; temporaries left by a writer killed an hour or more ago are cleared away.
void drive_reset(const MachineConfig& config);

// The host file behind an existing regular file of the drive (the score overlay first).
bool drive_find_file(const char* dos_path, std::filesystem::path* host);

// The host file that a file written under this path replaces or becomes: an existing file of
// that name in whatever case, else the name as given. False when the directory is missing or
// a directory has the name.
bool drive_file_to_write(const char* dos_path, std::filesystem::path* host);
