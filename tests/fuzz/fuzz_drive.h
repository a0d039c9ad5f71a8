// A machine whose drive holds the fuzzer's input as one file, made afresh for every input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Resets the machine with a drive of its own and writes the bytes there as `name`.
void fuzz_drive_put(const std::string& name, const uint8_t* data, size_t size);
