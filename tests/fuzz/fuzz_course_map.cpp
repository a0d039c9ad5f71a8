// Course maps of any content: rows kept within the store, the terminator never touched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_drive.h"
#include "race/course_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The store is reserved once, as the program reserves it at its start.
  fuzz_drive_put("COURSE.MAP", data, size, false);
  static const int16_t reserved = allocate_course_rows(MAX_COURSE_ROWS);
  if (reserved != MAX_COURSE_ROWS) {
    std::abort();
  }
  int16_t rows = load_course_map("COURSE.MAP");
  if (rows < 0 || rows > MAX_COURSE_ROWS) {
    std::abort();
  }
  for (int16_t i = 0; i < rows; ++i) {
    if (CourseStore.rows[i]->columns[40] != 0) {
      std::abort();
    }
  }
  return 0;
}
