/*
 * Runs whole races on the emulated machine and turns what it shows into values a test can compare.
 * RaceRun::run hooks itself to the retraces, on_retrace samples text screen, pages and palette
 * into shots and then runs that retrace's action, and the first_shot searches go through the
 * samples afterwards. Courses go through the global CourseStore, so the TestCourse built last is
 * the one raced. start_machine has to come first, since it fills the figures and tables a race
 * reads.
 */
#include "race/race_support.h"

#include <cstring>

#include "flow/data_segment.h"

#include "input/mouse.h"
#include "input/retrace.h"
#include "race/race.h"
#include "race/race_clock.h"
#include "support/graphics_pages.h"

namespace {
constexpr int POSES = 32;
constexpr int CHARACTER_BYTES = 512;
// The character images the race is given: a block of figures that tell their poses apart.
uint8_t test_figures[POSES * CHARACTER_BYTES];

// Pose k sets the first k pixels of its top row in plane 0 and nothing else.
void make_test_figures() {
  std::memset(test_figures, 0, sizeof test_figures);
  for (int k = 0; k < POSES; ++k) {
    for (int pixel = 0; pixel < k; ++pixel) {
      // The leftmost pixel is the highest bit: pose 10 gives the bytes 0xFF, 0xC0.
      test_figures[k * CHARACTER_BYTES + pixel / 8] |= static_cast<uint8_t>(0x80 >> (pixel % 8));
    }
  }
}
}  // namespace

int skier_pose_on(int page) {
  // Counts from x = 288 to the first pixel of another colour: pose 16 fills x = 288 to 303 and
  // gives 16.
  int k = 0;
  while (k < 64 && pixel_colour_on(page, static_cast<int16_t>(288 + k), 150) == 2) ++k;
  return k;
}

int pixel_colour_on(int page, int16_t x, int16_t y) { return page_colour(page, x, y); }

int pixel_colour(int16_t x, int16_t y) { return pixel_colour_on(pc98().graphics.draw_page, x, y); }

namespace {
// The glyph byte a cell's character word shows, or -1 when the cell is no left half.
int glyph_at(int16_t column, int16_t row) {
  const uint16_t word = pc98().text.cells[row * 80 + column];
  const uint8_t low = word & 0xFF;
  const uint8_t high = word >> 8;
  // The word 0x0257 gives 0x02 + 0x80 = 130, the first big-character glyph.
  if (low == 0x56) return high;
  if (low == 0x57) return high + 0x80;
  return -1;
}
}  // namespace

std::string big_text(int16_t column, int16_t row, int count) {
  std::string text;
  for (int n = 0; n < count; ++n) {
    const auto c = static_cast<int16_t>(column + 4 * n);
    const int code = glyph_at(c, row);
    // Each character takes four codes, so 134 to 137 are index 1. A code of -1 gives a negative
    // index, which the range check in whole keeps from being used.
    const int index = (code - 130) / 4;
    const bool whole =
        code >= 130 && (code - 130) % 4 == 0 &&
        index < static_cast<int>(std::strlen(BigCharacterSet)) &&
        glyph_at(static_cast<int16_t>(c + 2), row) == code + 1 &&
        glyph_at(c, static_cast<int16_t>(row + 1)) == code + 2 &&
        glyph_at(static_cast<int16_t>(c + 2), static_cast<int16_t>(row + 1)) == code + 3;
    text += whole ? BigCharacterSet[index] : '~';
  }
  return text;
}

TestCourse::TestCourse(const std::vector<std::string>& rows) : rows_(rows.size()) {
  for (size_t i = 0; i < rows.size(); ++i) {
    std::memset(rows_[i].columns, ' ', ROW_COLUMNS);
    std::memcpy(rows_[i].columns, rows[i].data(), std::min<size_t>(rows[i].size(), ROW_COLUMNS));
    rows_[i].columns[ROW_COLUMNS] = 0;
    // The store keeps a pointer into rows_, which therefore must not be resized.
    CourseStore.rows[i] = &rows_[i];
  }
  CourseStore.row_count = static_cast<int16_t>(rows.size());
}

TestCourse::~TestCourse() {
  for (size_t i = 0; i < rows_.size(); ++i) CourseStore.rows[i] = nullptr;
  CourseStore.row_count = 0;
}

// Returned without a copy or move, so the pointers in CourseStore stay valid.
TestCourse blank_course(int rows) { return TestCourse(std::vector<std::string>(rows, "")); }

void RaceTest::start_machine(const MachineConfig& config) {
  machine_reset(config);
  reset_data_segment();
  build_steering_tables();
  make_test_figures();
  mouse_install(0, 0, -40, 0, 40, 0);
  retrace_install();
}

int16_t RaceRun::run() {
  shots.assign(1, RetraceShot{});
  // Start right after a retrace, so that frame n ends at the n-th retrace from here.
  frame_wait(1);
  start_ = machine_retraces();
  machine_set_hooks(this);
  result = run_race(test_figures);
  // The hook points at this object, which may go away after the run.
  machine_set_hooks(nullptr);
  return result;
}

void RaceRun::on_retrace(uint64_t k) {
  const uint64_t n = k - start_;
  const GraphicsState& g = pc98().graphics;
  if (shots.size() <= n) shots.resize(n + 1);
  const PaletteState& palette = pc98().palette;
  // Stored before the action runs, so an action can read its own shot.
  shots[n] = {clock_text(),   signal_text(), pc98().text.cells[0],
              g.display_page, g.draw_page,   {palette.green[5], palette.red[5], palette.blue[5]}};
  const auto action = actions.find(n);
  if (action != actions.end()) action->second();
}

// Starts at 1 because shots[0] is unused, which leaves 0 free to mean none.
uint64_t RaceRun::first_shot_with_signal(const std::string& text) const {
  for (uint64_t n = 1; n < shots.size(); ++n) {
    if (shots[n].signal == text) return n;
  }
  return 0;
}

uint64_t RaceRun::first_shot_without_clock() const {
  for (uint64_t n = 1; n < shots.size(); ++n) {
    if (shots[n].clock == "~~~~~~~~") return n;
  }
  return 0;
}

uint64_t RaceRun::first_shot_with_clock(const std::string& text) const {
  for (uint64_t n = 1; n < shots.size(); ++n) {
    if (shots[n].clock == text) return n;
  }
  return 0;
}
