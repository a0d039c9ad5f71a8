// The ranking screen: the new time put into the course's top 10, the name spelt on a grid of
// characters with the mouse, the file written, and a wait for a button or a key.
#include "scores/ranking_screen.h"

#include <cstdio>
#include <cstring>

#include "graphics/blocks.h"
#include "graphics/display.h"
#include "graphics/fill.h"
#include "graphics/palette.h"
#include "graphics/scene.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/retrace.h"
#include "platform/face/cpu.h"
#include "platform/face/dos.h"
#include "scores/score_file.h"
#include "text/screen_spaces.h"
#include "text/text_screen.h"

char last_name[11] = "          ";

namespace {

constexpr int NAME_LENGTH = 10;

// The grid: 4 rows of 19 cells, cell (k, r) carrying code 32 + 19 r + k. The last five
// cells of the bottom row are commands; the font draws their marks in glyphs 'g'..'k'.
constexpr int16_t GRID_COLUMNS = 19;
constexpr int16_t GRID_ROWS = 4;
constexpr int16_t GRID_CELLS = GRID_COLUMNS * GRID_ROWS;
constexpr int16_t GRID_FIRST_CODE = 32;
constexpr int16_t CODE_RECALL = 103;
constexpr int16_t CODE_LEFT = 104;
constexpr int16_t CODE_RIGHT = 105;
constexpr int16_t CODE_DELETE = 106;
constexpr int16_t CODE_END = 107;
constexpr TextColumn GRID_COLUMN{21};  // of cell column 0
constexpr TextRow GRID_ROW{19};        // of cell row 0
constexpr int16_t CELL_UNITS = 10;     // mouse units per cell, both ways

// The list drawn from text row 6 puts place p on row p + 7, its name from column 13.
constexpr int16_t LIST_ROW = 6;

// The header's "p" "q" and the place marks "l" "m" "n" "o", and the "r" "s" after the
// minutes and seconds, are the font's own marks in those glyph places.
constexpr char ListHeader[] = " pq    NAME      TIME     DATE";
constexpr char ListRule[] = "----------------------------------";
constexpr char PlaceMarks[] = "lmnooooooo";
constexpr TextColumn LIST_COLUMN{5};
constexpr TextColumn NAME_COLUMN{13};

// What the name field (ten double-width characters on one row) and the grid have
// underneath them: underlaid while the grid is up, saved and put back around it. The saved
// grid block is two bytes wider than its cells.
constexpr ByteColumn FIELD_BYTE_COLUMN = byte_column_under(NAME_COLUMN);
constexpr int16_t FIELD_WIDTH = 2 * NAME_LENGTH;
constexpr int16_t FIELD_HEIGHT = LINES_PER_TEXT_ROW;
constexpr PixelX FIELD_LEFT = first_pixel(FIELD_BYTE_COLUMN);
constexpr PixelX FIELD_RIGHT = last_pixel(FIELD_BYTE_COLUMN, FIELD_WIDTH);
constexpr ByteColumn GRID_BYTE_COLUMN = byte_column_under(GRID_COLUMN);
constexpr Line GRID_LINE = line_under(GRID_ROW);
constexpr int16_t GRID_WIDTH = 2 * GRID_COLUMNS + 2;
constexpr int16_t GRID_HEIGHT = GRID_ROWS * LINES_PER_TEXT_ROW;
constexpr PixelX GRID_LEFT = first_pixel(GRID_BYTE_COLUMN);
constexpr PixelX GRID_RIGHT = last_pixel(GRID_BYTE_COLUMN, 2 * GRID_COLUMNS);
static_assert(FIELD_LEFT.value == 104 && FIELD_RIGHT.value == 263 && GRID_LINE.value == 152 &&
              GRID_LEFT.value == 168 && GRID_RIGHT.value == 471 && GRID_WIDTH == 40);
constexpr int16_t UNDERLAY_COLOUR = 13;

constexpr int FIELD_BLOCK_SIZE = 4 + 4 * FIELD_WIDTH * FIELD_HEIGHT;  // 644
constexpr int GRID_BLOCK_SIZE = 4 + 4 * GRID_WIDTH * GRID_HEIGHT;     // 5124
static_assert(FIELD_BLOCK_SIZE + GRID_BLOCK_SIZE == SAVE_AREA_SIZE);

// What the player is told when the new ranking could not be kept, or the old file not read:
// console lines under the prompt, which the host's terminal gets too. Shift-JIS.
constexpr uint8_t MESSAGE_COLUMN = 2;
constexpr uint8_t NOT_SAVED_ROW = 22;
constexpr uint8_t OLD_FILE_ROW = 23;
constexpr int16_t MESSAGE_COLOUR = 2;  // console colour index: red
constexpr int16_t CONSOLE_WHITE = 7;
// "%s にスコアを保存できません%s": the score cannot be saved to the file (and why).
constexpr char NOT_SAVED[] =
    "%s \x82\xC9\x83\x58\x83\x52\x83\x41\x82\xF0\x95\xDB\x91\xB6\x82\xC5\x82\xAB\x82\xDC\x82\xB9"
    "\x82\xF1%s\n";
// "（ディスクがいっぱいです）": the disk is full.
constexpr char DISK_FULL[] =
    "\x81\x69\x83\x66\x83\x42\x83\x58\x83\x4E\x82\xAA\x82\xA2\x82\xC1\x82\xCF\x82\xA2\x82\xC5"
    "\x82\xB7\x81\x6A";
// "（ほかのプログラムが使っています）": another program is using it.
constexpr char IN_USE[] =
    "\x81\x69\x82\xD9\x82\xA9\x82\xCC\x83\x76\x83\x8D\x83\x4F\x83\x89\x83\x80\x82\xAA\x8E\x67"
    "\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x6A";
// "%s が読めないので、そのままにしました": the file could not be read, so it was left
// as it is.
constexpr char OLD_FILE_KEPT[] =
    "%s \x82\xAA\x93\xC7\x82\xDF\x82\xC8\x82\xA2\x82\xCC\x82\xC5\x81\x41\x82\xBB\x82\xCC\x82\xDC"
    "\x82\xDC\x82\xC9\x82\xB5\x82\xDC\x82\xB5\x82\xBD\n";

// MENDED M07: the result of the write was never looked at, so a ranking that could not be saved
// (a full disk, a directory that cannot be written, a link in place of the file) showed the
// new row and was gone without a word, and a score file that could not be read was replaced
// by default rows and the new one. Now the drive keeps such a file and the player is told.
void report_save(const char* score_file, int16_t written, int16_t old_file, int error) {
  if (written == SCORE_FILE_WRITTEN && old_file != SCORE_FILE_UNREADABLE) {
    return;
  }
  con_color(MESSAGE_COLOUR);  // red as the prompt: the console's white is lost on the snow
  if (written != SCORE_FILE_WRITTEN) {
    con_locate(MESSAGE_COLUMN, NOT_SAVED_ROW);
    dos_printf(NOT_SAVED, score_file,
               error == DOS_DISK_FULL           ? DISK_FULL
               : error == DOS_SHARING_VIOLATION ? IN_USE
                                                : "");
  }
  if (old_file == SCORE_FILE_UNREADABLE) {
    con_locate(MESSAGE_COLUMN, OLD_FILE_ROW);
    dos_printf(OLD_FILE_KEPT, score_file);
  }
  con_color(CONSOLE_WHITE);
}

TextRow name_row(int16_t place) { return {static_cast<int16_t>(place + LIST_ROW + 1)}; }

void put_name_char(const char* name, int16_t place, int16_t index, uint16_t attribute) {
  text_put_glyph(TextColumn{static_cast<int16_t>(NAME_COLUMN.value + 2 * index)}, name_row(place),
                 attribute, static_cast<uint8_t>(name[index]));
}

void put_cell(int16_t k, int16_t r, uint16_t attribute) {
  text_put_glyph(TextColumn{static_cast<int16_t>(GRID_COLUMN.value + 2 * k)},
                 TextRow{static_cast<int16_t>(GRID_ROW.value + r)}, attribute,
                 static_cast<uint8_t>(GRID_FIRST_CODE + GRID_COLUMNS * r + k));
}

// The limits of mouse_set take hold only at the next mouse interrupt, so a position read
// at once may still lie outside the grid; it is taken as the nearest cell.
int16_t cell_of(int16_t position, int16_t cells) {
  const int16_t cell = static_cast<int16_t>(position / CELL_UNITS);
  return cell < 0 ? 0 : (cell >= cells ? static_cast<int16_t>(cells - 1) : cell);
}

}  // namespace

ScreenBlock save_area[SAVE_AREA_SIZE];

void draw_name_grid(bool show, int16_t place) {
  for (int16_t n = 0; n < GRID_CELLS; ++n) {
    const uint8_t code = show ? static_cast<uint8_t>(GRID_FIRST_CODE + n) : ' ';
    text_put_glyph(TextColumn{static_cast<int16_t>(GRID_COLUMN.value + 2 * (n % GRID_COLUMNS))},
                   TextRow{static_cast<int16_t>(GRID_ROW.value + n / GRID_COLUMNS)}, ATTR_BLUE,
                   code);
  }
  ScreenBlock* field_block = save_area;
  ScreenBlock* grid_block = save_area + FIELD_BLOCK_SIZE;
  const Line top = line_under(name_row(place));
  if (show) {
    save_block(FIELD_BYTE_COLUMN, top, FIELD_WIDTH, FIELD_HEIGHT, field_block);
    save_block(GRID_BYTE_COLUMN, GRID_LINE, GRID_WIDTH, GRID_HEIGHT, grid_block);
    for (int16_t y = top.value; y < top.value + FIELD_HEIGHT; ++y) {
      fill_span(FIELD_LEFT, Line{y}, FIELD_RIGHT, UNDERLAY_COLOUR, SOLID);
    }
    for (int16_t y = GRID_LINE.value; y < GRID_LINE.value + GRID_HEIGHT; ++y) {
      fill_span(GRID_LEFT, Line{y}, GRID_RIGHT, UNDERLAY_COLOUR, SOLID);
    }
  } else {
    restore_block(FIELD_BYTE_COLUMN, top, field_block);
    restore_block(GRID_BYTE_COLUMN, GRID_LINE, grid_block);
  }
}

void enter_name(char* name, int16_t place) {
  mouse_set(0, 0, 0, 0, GRID_COLUMNS * CELL_UNITS - 1, GRID_ROWS * CELL_UNITS - 1);
  draw_name_grid(true, place);

  int16_t cursor = 0;
  put_name_char(name, place, cursor, ATTR_RED_REVERSE);
  int16_t grid_k = 0;
  int16_t grid_r = 0;
  put_cell(grid_k, grid_r, ATTR_RED_REVERSE);
  bool held = false;

  while (MouseState.left != 0 || MouseState.right != 0) {
    cpu_idle();
  }

  for (;;) {
    // FAITHFUL F03: one sample a pass, a frame apart, so a press shorter than a frame can be
    // missed.
    const int16_t x = MouseState.x;
    const int16_t y = MouseState.y;
    const uint8_t right = MouseState.right;
    const uint8_t left = MouseState.left;
    const int16_t k = cell_of(x, GRID_COLUMNS);
    const int16_t r = cell_of(y, GRID_ROWS);
    if (k != grid_k || r != grid_r) {
      put_cell(grid_k, grid_r, ATTR_BLUE);
      put_cell(k, r, ATTR_RED_REVERSE);
      grid_k = k;
      grid_r = r;
    }
    if (left == 0 && right == 0) {
      held = false;
    } else if (!held) {
      held = true;
      const int16_t code = static_cast<int16_t>(GRID_FIRST_CODE + GRID_COLUMNS * r + k);
      if (code == CODE_END) {
        break;
      }
      if (code >= CODE_RECALL) {
        put_name_char(name, place, cursor, ATTR_RED);
        switch (code) {
          case CODE_RECALL:
            std::memcpy(name, last_name, NAME_LENGTH);
            text_put_string(NAME_COLUMN, name_row(place), ATTR_RED, name);
            break;
          case CODE_LEFT:
            if (cursor > 0) --cursor;
            break;
          case CODE_RIGHT:
            if (cursor < NAME_LENGTH - 1) ++cursor;
            break;
          case CODE_DELETE:
            if (cursor > 0) --cursor;
            name[cursor] = ' ';
            break;
        }
        put_name_char(name, place, cursor, ATTR_RED_REVERSE);
      } else {
        name[cursor] = static_cast<char>(code);
        put_name_char(name, place, cursor, ATTR_RED);
        if (cursor < NAME_LENGTH - 1) ++cursor;
        put_name_char(name, place, cursor, ATTR_RED_REVERSE);
      }
    }
    frame_wait(1);
  }

  text_put_string(NAME_COLUMN, name_row(place), ATTR_BLUE, name);
  std::memcpy(last_name, name, NAME_LENGTH);
  last_name[NAME_LENGTH] = '\0';
  // Taking the grid down at the start of a retrace keeps the change out of the picture
  // being scanned out.
  retrace_wait_start();
  draw_name_grid(false, place);
}

void draw_rank_list(int16_t row) {
  text_put_string(LIST_COLUMN, TextRow{row}, ATTR_BLUE, ListHeader);
  text_put_string(LIST_COLUMN, TextRow{static_cast<int16_t>(row + 1)}, ATTR_BLUE, ListRule);
  for (int i = 0; i < 10; ++i) {
    const RankEntry& entry = rank_table[i];
    char text[64];
    std::snprintf(text, sizeof text, "%2d%c %10s %2dr%02ds%02d  %8s", i + 1, PlaceMarks[i],
                  entry.name, entry.minutes, entry.seconds, entry.hundredths, entry.date);
    text_put_string(LIST_COLUMN, TextRow{static_cast<int16_t>(row + 2 + i)}, ATTR_BLUE, text);
  }
  text_put_string(LIST_COLUMN, TextRow{static_cast<int16_t>(row + 12)}, ATTR_BLUE, ListRule);
}

void wait_button_or_key() {
  input_wait_idle();
  // key_poll idles until the next interrupt when the buffer is empty.
  while (MouseState.right == 0 && MouseState.left == 0 && key_poll() == 0) {
  }
}

void run_ranking_screen(int16_t minutes, int16_t seconds, int16_t hundredths,
                        const char* course_title, const char* score_file) {
  const int16_t place = insert_time(minutes, seconds, hundredths);
  draw_menu_backdrop();
  set_palette(RacePalette2);
  text_put_string(TextColumn{21}, TextRow{2}, ATTR_RED, "SCORE RANKING TOP 10");
  text_put_string(TextColumn{static_cast<int16_t>(40 - std::strlen(course_title))}, TextRow{4},
                  ATTR_BLUE, course_title);
  draw_rank_list(LIST_ROW);
  if (place != 0) {
    enter_name(rank_table[place - 1].name, place);
    int16_t old_file = SCORE_FILE_READ;
    int error = 0;
    const int16_t written = save_new_row(score_file, rank_table[place - 1], &old_file, &error);
    report_save(score_file, written, old_file, error);
  }
  text_put_string(TextColumn{15}, TextRow{20}, ATTR_RED, "PUSH MOUSE BUTTON TO TITLE");
  wait_button_or_key();
  text_clear_screen();
  fade_to_black(RacePalette2, 1);
  clear_visible();
}
