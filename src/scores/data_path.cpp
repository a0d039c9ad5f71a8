/*
 * Measures both parts of the path first and copies them only when the whole fits.
 */
#include "scores/data_path.h"

#include <cstring>

#include "flow/program.h"

bool data_path(const char* name, char* target, int16_t size) {
  const size_t directory = std::strlen(program_directory);
  const size_t length = std::strlen(name);
  if (size <= 0 || directory + length + 1 > static_cast<size_t>(size)) {
    if (size > 0) {
      target[0] = '\0';
    }
    return false;
  }
  std::memcpy(target, program_directory, directory);
  // The extra byte is name's own terminator, which ends the joined path.
  std::memcpy(target + directory, name, length + 1);
  return true;
}
