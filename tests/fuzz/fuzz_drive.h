// The machine the fuzz targets share: switched on once per process, its drive A: held in
// memory, so that each input costs what the reader and the DOS file calls do, not the host's
// files (the drive's own lookups have their tests in tests/platform).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Puts the bytes onto the drive as `name`, every other file gone (the machine is switched on
// at the first call). fresh_memory: the program's memory given back as when a process ends; a
// target that keeps blocks from one input to the next (the row store) passes false.
void fuzz_drive_put(const std::string& name, const uint8_t* data, size_t size,
                    bool fresh_memory = true);
