// A course index of any content whose lines name map files that exist (the input itself, as
// every map): every entry kept has a terminated name and title of printable characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "flow/course_selection.h"
#include "text/program_paths.h"
#include "fuzz/fuzz_drive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_drive_put("TALMORIX.PRF", data, size);
  program_directory[0] = '\0';
  CourseEntry list[MAX_COURSES + 1];
  std::memset(list, 0x7F, sizeof list);
  int16_t count = load_course_index("TALMORIX.PRF", list, MAX_COURSES);
  if (count < 0 || count > MAX_COURSES) {
    std::abort();
  }
  for (int16_t i = 0; i < count; ++i) {
    const CourseEntry& entry = list[i];
    if (std::memchr(entry.file_name, 0, sizeof entry.file_name) == nullptr ||
        std::memchr(entry.title, 0, sizeof entry.title) == nullptr) {
      std::abort();
    }
    for (const char* c = entry.title; *c != '\0'; ++c) {
      if (static_cast<unsigned char>(*c) < 32 || static_cast<unsigned char>(*c) > 127) {
        std::abort();
      }
    }
    char score_name[16];
    make_score_file_name(entry.file_name, score_name);
  }
  if (list[MAX_COURSES].file_name[0] != 0x7F) {
    std::abort();  // written past the list
  }
  return 0;
}
