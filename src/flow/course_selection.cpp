// The course index and the course selection: one course at a time under the mouse, its title
// and its top 10, and the left button to pick it.
#include "flow/course_selection.h"

#include <cstring>

#include "graphics/display.h"
#include "graphics/fill.h"
#include "graphics/palette.h"
#include "graphics/scene.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/retrace.h"
#include "platform/face/dos.h"
#include "platform/face/pc98.h"
#include "scores/ranking_screen.h"
#include "scores/score_file.h"
#include "text/program_paths.h"
#include "text/text_screen.h"

char selected_map_name[15];
char selected_course_title[40];
char score_file_name[16];

namespace {

// The index is read with an 80-byte buffer and a title with a 40-byte one; a longer line
// arrives in pieces.
constexpr int INDEX_LINE_SIZE = 80;
constexpr int TITLE_SIZE = sizeof(CourseEntry::title);
constexpr size_t FILE_NAME_MAX = sizeof(CourseEntry::file_name) - 1;    // 14
constexpr size_t SCORE_NAME_MAX = sizeof(score_file_name) - 1;          // 15
constexpr char ScoreExtension[] = ".SCR";
constexpr size_t SCORE_STEM_MAX = SCORE_NAME_MAX - (sizeof ScoreExtension - 1);  // 11

constexpr int16_t COURSE_UNITS = 40;  // mouse units per course
constexpr uint16_t TITLE_ROW = 5;
constexpr int16_t LIST_ROW = 7;

size_t stem_length(const char* name) {
  const char* dot = std::strchr(name, '.');
  return dot == nullptr ? std::strlen(name) : static_cast<size_t>(dot - name);
}

// A name that does not fit the list's field, or whose score file name would not fit its
// own, is refused: truncating it could make two courses share one score file.
bool fits_fields(const char* name) {
  return std::strlen(name) <= FILE_NAME_MAX && stem_length(name) <= SCORE_STEM_MAX;
}

void blank_title_row() {
  con_locate(0, TITLE_ROW);
  for (int i = 0; i < 80; ++i) {
    con_putc(' ');
  }
}

void put_title(const CourseEntry& course) {
  text_put_string(TextColumn{static_cast<int16_t>(40 - std::strlen(course.title))},
                  TextRow{TITLE_ROW}, ATTR_RED, course.title);
}

void show_course(const CourseEntry& course) {
  blank_title_row();
  put_title(course);
  make_score_file_name(course.file_name, score_file_name);
  read_score_file(score_file_name);
  draw_rank_list(LIST_ROW);
}

// The course under the mouse. The new limits hold from the next mouse interrupt on; until
// then x may lie outside them.
int16_t course_at_mouse(int16_t count) {
  const int16_t course = static_cast<int16_t>(MouseState.x / COURSE_UNITS);
  return course < 0 ? 0 : (course >= count ? static_cast<int16_t>(count - 1) : course);
}

}  // namespace

CourseEntry course_list[MAX_COURSES];

void cut_at_control(char* s) {
  for (; *s != '\0'; ++s) {
    const auto c = static_cast<unsigned char>(*s);
    if (c < 32 || c > 127) {
      *s = '\0';
      return;
    }
  }
}

char* make_score_file_name(const char* map_name, char* target) {
  // The index refuses longer stems; the bound only keeps the target within its 16 bytes.
  size_t length = stem_length(map_name);
  if (length > SCORE_STEM_MAX) {
    length = SCORE_STEM_MAX;
  }
  std::memcpy(target, map_name, length);
  std::memcpy(target + length, ScoreExtension, sizeof ScoreExtension);
  return target;
}

int16_t load_course_index(const char* name, CourseEntry* list, int16_t maximum) {
  char path[DOS_PATH_MAX];
  if (maximum <= 0 || !program_file_path(name, path)) {
    return 0;
  }
  DosFile* index = dos_fopen(path, "r");
  if (index == nullptr) {
    return 0;
  }
  int16_t count = 0;
  char line[INDEX_LINE_SIZE];
  while (count < maximum && dos_fgets(line, INDEX_LINE_SIZE, index) != nullptr) {
    cut_at_control(line);
    if (line[0] == '\0' || line[0] == ';' || !fits_fields(line)) {
      continue;
    }
    if (!program_file_path(line, path)) {
      continue;
    }
    DosFile* map = dos_fopen(path, "r");
    if (map == nullptr) {
      continue;
    }
    CourseEntry& entry = list[count];
    // A map file without a first line has the empty title.
    if (dos_fgets(entry.title, TITLE_SIZE, map) == nullptr) {
      entry.title[0] = '\0';
    }
    dos_fclose(map);
    std::memcpy(entry.file_name, line, std::strlen(line) + 1);
    cut_at_control(entry.title);
    ++count;
  }
  dos_fclose(index);
  return count;
}

int16_t run_course_selection() {
  const int16_t count = load_course_index("TALMORIX.PRF", course_list, MAX_COURSES);
  if (count == 0) {
    return COURSE_NOT_PICKED;
  }
  // FAITHFUL F05: the heading as the original spells it.
  text_put_string(TextColumn{23}, TextRow{2}, ATTR_RED, "SELECT THE COURCE");
  text_put_string(TextColumn{13}, TextRow{21}, ATTR_RED, "SELECT AND PUSH MOUSE BUTTON");
  draw_menu_backdrop();
  set_palette(RacePalette1);
  mouse_set(0, 0, 0, 0, static_cast<int16_t>(count * COURSE_UNITS - 1), 0);
  input_wait_idle();

  int16_t highlighted = -1;
  // key_poll idles until the next interrupt when the buffer is empty.
  while (MouseState.right == 0) {
    if (MouseState.left != 0) {
      break;
    }
    if (key_poll() == CHAR_ESC) {
      break;
    }
    const int16_t course = course_at_mouse(count);
    if (course != highlighted) {
      highlighted = course;
      show_course(course_list[course]);
    }
  }

  int16_t result = COURSE_NOT_PICKED;
  if (MouseState.left != 0) {
    // MENDED M06: a press that came before the first pass showed a course picked entry -1, outside
    // the list. It now picks the course under the mouse, shown first, so that the ranking and
    // the score file in use are that course's.
    if (highlighted < 0) {
      highlighted = course_at_mouse(count);
      show_course(course_list[highlighted]);
    }
    const CourseEntry& picked = course_list[highlighted];
    for (int i = 0; i < 10; ++i) {
      blank_title_row();
      frame_wait(2);
      put_title(picked);
      frame_wait(2);
    }
    std::memcpy(selected_map_name, picked.file_name, sizeof selected_map_name);
    std::memcpy(selected_course_title, picked.title, sizeof selected_course_title);
    result = COURSE_PICKED;
  }
  text_clear_screen();
  fade_to_black(RacePalette1, 1);
  clear_visible();
  return result;
}
