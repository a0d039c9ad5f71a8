// Course map files and the store of their rows, reserved once for the longest course.
#pragma once

#include <cstdint>

constexpr int16_t MAX_COURSE_ROWS = 2000;
constexpr int ROW_COLUMNS = 40;

struct CourseRow {
  uint8_t columns[41];  // 40 column bytes as read, then a 0 terminator
};

struct CourseStoreFields {
  CourseRow* rows[MAX_COURSE_ROWS];
  int16_t row_count;
};
extern CourseStoreFields CourseStore;

int16_t allocate_course_rows(int16_t count);
void free_course_rows(int16_t count);
int16_t load_course_map(const char* path);
