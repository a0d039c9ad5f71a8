/*
 * Puts globals owned by other modules back to their start values, mostly zero bytes, so that a
 * repeated run in one process begins like the first. Pointers and saved vectors are just
 * forgotten, neither freed nor put back, so this must run before start_up acquires them.
 */
#include "flow/data_segment.h"

#include <cstring>

#include "flow/course_selection.h"
#include "flow/program.h"
#include "graphics/palette.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/retrace.h"
#include "race/course_map.h"
#include "race/objects.h"
#include "race/race.h"
#include "race/race_clock.h"
#include "scores/ranking_screen.h"
#include "scores/score_file.h"
#include "text/font.h"
#include "text/program_paths.h"

namespace {

// As the executable image holds them: zero bytes, unless a definition gives another value.
template <typename T>
void zero(T& object) {
  // T is deduced as the whole array, so sizeof covers all of it: for course_list, 16 entries of 55
  // bytes, 880 in all.
  std::memset(static_cast<void*>(&object), 0, sizeof object);
}

}  // namespace

void reset_data_segment() {
  zero(MouseState);
  mouse_saved_vector = nullptr;
  mouse_installed = false;
  RetraceCounter = 0;
  frame_mark = 0;
  retrace_saved_vector = nullptr;
  saved_stop_vector = nullptr;
  saved_break_vector = nullptr;
  break_keys_hooked = false;

  zero(program_directory);
  // Starts true, because false means that every data path is refused.
  program_directory_whole = true;
  glyph_save = nullptr;

  zero(ShownPalette);
  zero(fade_state);

  zero(CourseStore);
  zero(SteeringTables);
  zero(object_slots);
  zero(draw_list);
  draw_count = 0;
  draw_skip = 0;
  zero(RaceClock);

  zero(rank_table);
  std::memcpy(last_name, "          ", sizeof last_name);
  zero(save_area);

  character_images = nullptr;
  skip_title = false;
  zero(selected_map_name);
  zero(selected_course_title);
  zero(score_file_name);
  zero(course_list);
}
