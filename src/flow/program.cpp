// The DOS program: start-up in a fixed order, the main loop through the screens, and the
// shut-down that undoes the start-up in reverse.
#include "flow/program.h"

#include "flow/command_line.h"
#include "flow/course_selection.h"
#include "flow/data_segment.h"
#include "flow/title_screen.h"
#include "graphics/display.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/retrace.h"
#include "race/course_map.h"
#include "race/race.h"
#include "race/race_clock.h"
#include "race/race_geometry.h"
#include "scores/ranking_screen.h"
#include "text/font.h"
#include "text/program_paths.h"

ImageBlock* character_images = nullptr;
bool skip_title = false;

namespace {

constexpr int EXIT_FAILED = 1;

// The messages are Shift-JIS, as the DOS console shows them.
// "メモリーが足りません (%d/%d)\n": not enough memory (rows reached / rows needed).
constexpr char NO_MEMORY_FOR_ROWS[] =
    "\x83\x81\x83\x82\x83\x8A\x81\x5B\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1"
    " (%d/%d)\n";
// "キャラクタファイルが変です\n": the character file is wrong.
constexpr char BAD_CHARACTER_FILE[] =
    "\x83\x4C\x83\x83\x83\x89\x83\x4E\x83\x5E\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA"
    "\x95\xCF\x82\xC5\x82\xB7\n";
// "\nマップデータが変です\n": the map data is wrong.
constexpr char BAD_MAP_FILE[] =
    "\n\x83\x7D\x83\x62\x83\x76\x83\x66\x81\x5B\x83\x5E\x82\xAA\x95\xCF\x82\xC5\x82\xB7\n";

constexpr char FONT_FILE[] = "TALMORIX.FNT";
constexpr char CHARACTER_FILE[] = "TALMORIX.C64";

// What the screens draw from the character images: 64 x 16 dots in four planes (512 bytes
// an image), the skier's poses 1..31 and the logo's pieces 32..47.
constexpr int16_t CHARACTER_DEPTH = 3;
constexpr int16_t CHARACTER_WIDTH = 64;
constexpr int16_t CHARACTER_HEIGHT = 16;
constexpr int32_t CHARACTER_IMAGES_DRAWN = 48;

// MENDED M05: the original took any image file that loaded, and a file of fewer images or of
// another shape made the title and the race read past the end of the block. Such a file is
// refused like one that cannot be loaded.
bool character_images_fit(const ImageHeader& header) {
  int32_t count = int32_t(image_header_word(header, BFNT_LAST)) -
                  image_header_word(header, BFNT_FIRST) + 1;
  return (header.raw[BFNT_COLOUR] & 0x7F) == CHARACTER_DEPTH &&
         image_header_word(header, BFNT_WIDTH) == CHARACTER_WIDTH &&
         image_header_word(header, BFNT_HEIGHT) == CHARACTER_HEIGHT &&
         count >= CHARACTER_IMAGES_DRAWN;
}

}  // namespace

// Any failure here ends the process before the display or an interrupt hook is touched, and
// leaves what it reserved to DOS, which reclaims a process's memory when it ends.
void start_up(int argc, char** argv) {
  char path[DOS_PATH_MAX];
  const char* own_path = (argc > 0 && argv[0] != nullptr) ? argv[0] : "";
  program_directory_whole = directory_of(own_path, program_directory) != nullptr;

  int16_t rows = allocate_course_rows(MAX_COURSE_ROWS);
  if (rows < MAX_COURSE_ROWS) {
    dos_printf(NO_MEMORY_FOR_ROWS, rows, MAX_COURSE_ROWS);
    dos_exit(EXIT_FAILED);
  }

  // font_install prints its own message, and has written no glyph when it fails.
  program_file_path(FONT_FILE, path);
  if (font_install(path) != FONT_INSTALLED) {
    dos_exit(EXIT_FAILED);
  }

  ImageHeader header{};
  program_file_path(CHARACTER_FILE, path);
  character_images = image_load(path, &header, 0);
  if (character_images != nullptr && !character_images_fit(header)) {
    far_free(character_images);
    character_images = nullptr;
  }
  if (character_images == nullptr) {
    font_restore();
    dos_puts_stdout(BAD_CHARACTER_FILE);
    dos_exit(EXIT_FAILED);
  }

  graphics_startup();
  break_keys_off();
  build_steering_tables();
  mouse_install(0, 0, RACE_X_MIN, 0, RACE_X_MAX, 0);
  retrace_install();
  // One byte store while the mouse handler already runs, so the handler sees either divisor.
  MouseState.divisor = mouse_divisor_argument(argc, argv, MouseState.divisor);
}

// The interrupt hooks go first, while their handlers are still in memory; the STOP and
// Ctrl-C hook last of all, after the glyphs are back; the display reset writes the banner.
void shut_down() {
  retrace_remove();
  mouse_remove();
  free_course_rows(MAX_COURSE_ROWS);
  font_restore();
  break_keys_restore();
  graphics_shutdown();
}

namespace {

// A map that cannot be read is reported and the player is back at the title; an aborted
// race goes straight back to the course selection, without a ranking.
void main_loop() {
  char path[DOS_PATH_MAX];
  for (;;) {
    if (skip_title) {
      skip_title = false;
    } else if (run_title_screen() != TITLE_START) {
      return;
    }
    if (run_course_selection() != COURSE_PICKED) {
      continue;
    }
    CourseStore.row_count =
        program_file_path(selected_map_name, path) ? load_course_map(path) : 0;
    if (CourseStore.row_count == 0) {
      dos_puts_stdout(BAD_MAP_FILE);
      continue;
    }
    if (run_race(character_images) == RACE_FINISHED) {
      run_ranking_screen(RaceClock.minutes, RaceClock.seconds, RaceClock.hundredths,
                         selected_course_title, score_file_name);
    } else {
      skip_title = true;
    }
  }
}

}  // namespace

int talmorix_main(int argc, char** argv) {
  // A DOS process starts with a fresh data segment; a second run in the same host starts so.
  reset_data_segment();

  start_up(argc, argv);
  main_loop();
  shut_down();
  return 0;
}
