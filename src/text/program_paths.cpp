// The program's directory, taken from its own path, and the data paths built on it.
#include "text/program_paths.h"

#include <cstring>

char program_directory[DOS_PATH_MAX];
bool program_directory_whole = true;

// The scan is byte by byte from the end and knows nothing of two-byte characters, as DOS
// itself looks for the separator.
char* directory_of(const char* path, char* target) {
  size_t length = std::strlen(path);
  size_t end = length;  // one past the separator found; 0 for none
  while (end > 0 && path[end - 1] != '\\' && path[end - 1] != ':') {
    --end;
  }
  if (end >= static_cast<size_t>(DOS_PATH_MAX)) {
    // Kept whole or not at all: a cut directory would lead the data paths elsewhere.
    target[0] = '\0';
    return nullptr;
  }
  std::memcpy(target, path, end);
  target[end] = '\0';
  return target;
}

bool program_file_path(const char* name, char* target) {
  size_t directory_length = std::strlen(program_directory);
  size_t name_length = std::strlen(name);
  if (!program_directory_whole ||
      directory_length + name_length >= static_cast<size_t>(DOS_PATH_MAX)) {
    target[0] = '\0';
    return false;
  }
  std::memcpy(target, program_directory, directory_length);
  std::memcpy(target + directory_length, name, name_length + 1);
  return true;
}
