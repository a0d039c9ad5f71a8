// Course map files: a title line, then one line per course row, 40 columns each. The rows
// live in 41-byte buffers reserved once at start-up for the longest course.
#include "race/course_map.h"

#include <cstring>

#include "platform/face/dos.h"

CourseStoreFields CourseStore;

namespace {

// The loader reads with fgets into 80 bytes: a line longer than 79 characters arrives as
// several pieces, each judged as a line of its own.
constexpr int PIECE_BUFFER = 80;

int16_t bounded(int16_t count) {
  if (count < 0) {
    return 0;
  }
  return count > MAX_COURSE_ROWS ? MAX_COURSE_ROWS : count;
}

}  // namespace

int16_t allocate_course_rows(int16_t count) {
  count = bounded(count);
  for (int16_t i = 0; i < count; ++i) {
    auto* row = static_cast<CourseRow*>(far_malloc(sizeof(CourseRow)));
    if (row == nullptr) {
      free_course_rows(i);
      return i;
    }
    row->columns[ROW_COLUMNS] = 0;
    CourseStore.rows[i] = row;
  }
  return count;
}

void free_course_rows(int16_t count) {
  for (int16_t i = static_cast<int16_t>(bounded(count) - 1); i >= 0; --i) {
    if (CourseStore.rows[i] != nullptr) {
      far_free(CourseStore.rows[i]);
      CourseStore.rows[i] = nullptr;
    }
  }
}

int16_t load_course_map(const char* path) {
  int16_t n = 0;
  DosFile* file = dos_fopen(path, "r");
  if (file != nullptr) {
    char piece[PIECE_BUFFER];
    // The first piece is the title, which the course selection reads; a title longer than 79
    // characters leaves its remainder to be judged as a row.
    if (dos_fgets(piece, sizeof piece, file) != nullptr) {
      while (n < MAX_COURSE_ROWS && CourseStore.rows[n] != nullptr &&
             dos_fgets(piece, sizeof piece, file) != nullptr) {
        // FAITHFUL F07: the line end counts toward the 40, so a line of 39 characters is a row
        // whose last column is the line-feed byte.
        if (std::strlen(piece) < static_cast<size_t>(ROW_COLUMNS)) {
          continue;
        }
        std::memcpy(CourseStore.rows[n]->columns, piece, ROW_COLUMNS);
        ++n;
      }
    }
    dos_fclose(file);
  }
  CourseStore.row_count = n;
  return n;
}
