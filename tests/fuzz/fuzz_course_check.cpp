// The course checker (talmorix-pack check-map and the course editor) on any bytes: every
// finding on a line of the file, in order, and a map it finds nothing in is read by the
// game's own reader row for row as the file holds it, so that the game changes nothing of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_drive.h"
#include "packer/course_check.h"
#include "race/course_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<packer::MapFault> faults = packer::check_course_map(bytes);
  const std::vector<std::string> lines = packer::dos_text_lines(bytes);
  const int last_line = static_cast<int>(lines.size()) + 1;
  for (size_t i = 0; i < faults.size(); ++i) {
    const packer::MapFault& f = faults[i];
    if (f.line < 1 || f.line > last_line || f.column < 0 || f.message.empty()) std::abort();
    if (i > 0 && (faults[i - 1].line > f.line ||
                  (faults[i - 1].line == f.line && faults[i - 1].column > f.column)))
      std::abort();
  }
  if (!faults.empty()) return 0;

  // The drive first: its first use switches the machine on. The store is reserved once, as
  // the program reserves it at its start.
  fuzz_drive_put("COURSE.MAP", data, size, false);
  static const int16_t reserved = allocate_course_rows(MAX_COURSE_ROWS);
  if (reserved != MAX_COURSE_ROWS) std::abort();
  const int16_t rows = load_course_map("COURSE.MAP");
  if (rows != static_cast<int16_t>(lines.size() - 1)) std::abort();
  for (int16_t r = 0; r < rows; ++r) {
    if (std::memcmp(CourseStore.rows[r]->columns, lines[static_cast<size_t>(r) + 1].data(),
                    ROW_COLUMNS) != 0)
      std::abort();
  }
  return 0;
}
