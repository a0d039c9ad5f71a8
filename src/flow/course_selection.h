// The course index and the course selection screen.
#pragma once

#include <cstdint>

constexpr int MAX_COURSES = 16;

struct CourseEntry {
  char file_name[15];
  char title[40];
};

extern char selected_map_name[15];
extern char selected_course_title[40];
extern char score_file_name[16];
// The courses of the index as the selection last read it.
extern CourseEntry course_list[MAX_COURSES];

int16_t load_course_index(const char* name, CourseEntry* list, int16_t maximum);
void cut_at_control(char* s);
char* make_score_file_name(const char* map_name, char* target);
constexpr int16_t COURSE_PICKED = 0;
constexpr int16_t COURSE_NOT_PICKED = 1;  // back to the title

int16_t run_course_selection();
