// The course editor's module (web/editor.html): the race's own code and the stand-in's VRAM
// behind the page's course editor, without the game's program. It reads a map as the game
// reads it, checks it with talmorix-pack's checker, draws the race view at any row through
// the monitor's conversion, and draws each kind's figure for the editor's palette. It never
// waits, so it needs no unwinding of its stack: every call returns at once.
//
// The page writes its input into the buffer that editor_buffer gives and reads the results
// from the pointers the calls return; they stay valid until the next call of the same kind.
#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "graphics/display.h"
#include "graphics/fill.h"
#include "graphics/palette.h"
#include "graphics/scene.h"
#include "host/picture/monitor_lines.h"
#include "packer/course_check.h"
#include "platform/dos/drive.h"
#include "platform/face/dos.h"
#include "platform/machine.h"
#include "race/course_kinds.h"
#include "race/course_map.h"
#include "race/objects.h"
#include "race/race_view.h"

namespace {

// The map the editor reads goes to drive A: in memory, under this name.
constexpr const char* MAP_NAME = "COURSE.MAP";
constexpr const char* MAP_PATH = "A:\\COURSE.MAP";
// The game reads a title with a 40-byte buffer.
constexpr int TITLE_BUFFER = 40;
// A figure's picture for the palette: the figure at half its nearest size, its anchor at
// this place of a box of this size, in monitor pixels.
constexpr int KIND_WIDTH = 72;
constexpr int KIND_HEIGHT = 40;
constexpr int16_t KIND_ANCHOR_X = 320;
constexpr int16_t KIND_ANCHOR_LINE = 100;  // display line 200
constexpr int KIND_TOP = 2 * KIND_ANCHOR_LINE - 32;
constexpr int16_t KIND_SCALE = 64;

std::map<std::string, std::string> drive;
std::vector<uint8_t> input;
std::string title;
std::string findings;
std::vector<uint8_t> view(static_cast<size_t>(LINE_PIXELS) * 2 * VISIBLE_LINES * 4);
std::vector<uint8_t> kind_picture(static_cast<size_t>(KIND_WIDTH) * KIND_HEIGHT * 4);
bool started = false;

void start() {
  if (started) return;
  MachineConfig config;
  config.host_stdout = nullptr;
  config.host_stderr = nullptr;
  config.memory_files = &drive;
  machine_reset(config);
  allocate_course_rows(MAX_COURSE_ROWS);
  draw_to_page(0);
  show_page(0);
  set_palette(RacePalette1);
  started = true;
}

LineColours palette_colours() {
  uint32_t colours[16];
  const PaletteState& palette = pc98().palette;
  for (int i = 0; i < 16; ++i) {
    colours[i] = 0xFF000000u | static_cast<uint32_t>(17 * (palette.red[i] & 15)) << 16 |
                 static_cast<uint32_t>(17 * (palette.green[i] & 15)) << 8 |
                 static_cast<uint32_t>(17 * (palette.blue[i] & 15));
  }
  return LineColours(colours);
}

// One VRAM line of page 0 as the monitor shows it, in the canvas's byte order (R G B A).
void convert(int vram_line, uint32_t* pixels, const LineColours& colours) {
  const auto& page = pc98().graphics.planes[0];
  const int offset = vram_line * LINE_BYTES;
  const uint8_t* const planes[4] = {page[0] + offset, page[1] + offset, page[2] + offset,
                                    page[3] + offset};
  convert_line(planes, colours, pixels, nullptr, LineText{});
  for (int x = 0; x < LINE_PIXELS; ++x) {
    const uint32_t p = pixels[x];
    pixels[x] = (p & 0xFF00FF00u) | (p >> 16 & 0xFF) | (p & 0xFF) << 16;
  }
}

}  // namespace

extern "C" {

// Room for `size` bytes of input: a map file's bytes, or rows of 40 bytes.
EMSCRIPTEN_KEEPALIVE uint8_t* editor_buffer(int size) {
  input.assign(static_cast<size_t>(size < 0 ? 0 : size), 0);
  return input.data();
}

// The map file in the buffer read as the game reads it: the rows it keeps (editor_row) and
// the title the course selection shows (editor_title). Returns the count of rows.
EMSCRIPTEN_KEEPALIVE int editor_read_map() {
  start();
  std::string key;
  drive_memory_key(MAP_NAME, &key);
  drive[key].assign(input.begin(), input.end());
  const int16_t rows = load_course_map(MAP_PATH);
  CourseStore.row_count = rows;
  title.clear();
  if (DosFile* file = dos_fopen(MAP_PATH, "r")) {
    char line[TITLE_BUFFER];
    if (dos_fgets(line, sizeof line, file) != nullptr) {
      // The selection cuts the title at its first control byte, the line end among them.
      for (const char* c = line; *c != '\0' && static_cast<unsigned char>(*c) >= 0x20; ++c)
        title += *c;
    }
    dos_fclose(file);
  }
  drive.erase(key);
  return rows;
}

EMSCRIPTEN_KEEPALIVE const char* editor_title() { return title.c_str(); }

// The 40 bytes of a row the game read (or the editor set).
EMSCRIPTEN_KEEPALIVE const uint8_t* editor_row(int row) {
  if (row < 0 || row >= CourseStore.row_count) return nullptr;
  return CourseStore.rows[row]->columns;
}

// The buffer's `count` rows of 40 bytes become the course in the row store, as the game would
// hold it after reading them (at most its 2,000 rows).
EMSCRIPTEN_KEEPALIVE int editor_set_rows(int count) {
  start();
  if (count < 0) count = 0;
  if (count > MAX_COURSE_ROWS) count = MAX_COURSE_ROWS;
  if (static_cast<size_t>(count) * ROW_COLUMNS > input.size())
    count = static_cast<int>(input.size() / ROW_COLUMNS);
  for (int r = 0; r < count; ++r)
    std::memcpy(CourseStore.rows[r]->columns, input.data() + r * ROW_COLUMNS, ROW_COLUMNS);
  CourseStore.row_count = static_cast<int16_t>(count);
  return count;
}

// The checker's findings on the map file in the buffer, one a line: its file line, its
// column (0 for the whole line) and the text talmorix-pack check-map prints for it, with
// `path` in front, separated by tabs.
EMSCRIPTEN_KEEPALIVE const char* editor_check(const char* path) {
  const std::string bytes(input.begin(), input.end());
  findings.clear();
  for (const packer::MapFault& fault : packer::check_course_map(bytes)) {
    findings += std::to_string(fault.line) + "\t" + std::to_string(fault.column) + "\t" +
                packer::fault_text(path, fault) + "\n";
  }
  return findings.c_str();
}

// The course row a finding's file line is on (-1 for the title), as the checker counts them.
EMSCRIPTEN_KEEPALIVE int editor_row_of_line(int line) { return packer::map_row_of_line(line); }

// The race view at `row` of the rows set, the camera at camera_x: 640 x 400 pixels, R G B A.
EMSCRIPTEN_KEEPALIVE const uint8_t* editor_draw_view(int row, int camera_x) {
  start();
  draw_race_view(static_cast<int16_t>(row), static_cast<int16_t>(camera_x));
  const LineColours colours = palette_colours();
  auto* pixels = reinterpret_cast<uint32_t*>(view.data());
  for (int line = 0; line < VISIBLE_LINES; ++line) {
    uint32_t* out = pixels + 2 * line * LINE_PIXELS;
    convert(line, out, colours);
    std::memcpy(out + LINE_PIXELS, out, LINE_PIXELS * 4);
  }
  return view.data();
}

// How many kinds there are, and of each its letter, its pairing (0 alone, 1 the first of a
// pair, 2 the second) and whether it stops a skier.
EMSCRIPTEN_KEEPALIVE int editor_kind_count() { return OBJECT_KINDS; }
EMSCRIPTEN_KEEPALIVE int editor_kind_letter(int kind) { return CourseKinds[kind].letter; }
EMSCRIPTEN_KEEPALIVE int editor_kind_pairing(int kind) {
  return static_cast<int>(CourseKinds[kind].pairing);
}
EMSCRIPTEN_KEEPALIVE int editor_kind_blocks(int kind) {
  return CourseKinds[kind].footprint.blocks ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int editor_kind_width() { return KIND_WIDTH; }
EMSCRIPTEN_KEEPALIVE int editor_kind_height() { return KIND_HEIGHT; }

// The figure a kind shows on a row of that parity, drawn by the race's figure code on snow:
// KIND_WIDTH x KIND_HEIGHT pixels, R G B A, the anchor at the middle of the bottom fifth.
EMSCRIPTEN_KEEPALIVE const uint8_t* editor_draw_kind(int kind, int parity) {
  start();
  if (kind < 0 || kind >= OBJECT_KINDS) return nullptr;
  fill_band(Line{0}, VISIBLE_LINES, SNOW_COLOUR, SOLID);
  draw_shape(KIND_ANCHOR_X, KIND_ANCHOR_LINE, kind_shapes[shown_kind(kind, parity & 1)],
             KIND_SCALE);
  const LineColours colours = palette_colours();
  std::vector<uint32_t> line(LINE_PIXELS);
  auto* out = reinterpret_cast<uint32_t*>(kind_picture.data());
  for (int y = 0; y < KIND_HEIGHT; ++y) {
    if (y % 2 == 0) convert((KIND_TOP + y) / 2, line.data(), colours);
    std::memcpy(out + y * KIND_WIDTH, line.data() + KIND_ANCHOR_X - KIND_WIDTH / 2, KIND_WIDTH * 4);
  }
  return kind_picture.data();
}

}  // extern "C"
