// What the race tests share: a machine with the frame clock and the mouse running, hand-made
// courses, and readings of the page and of the big characters on the text screen.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "race/course_map.h"
#include "support/game_fixture.h"

// The colour index of pixel (x, y) on a page, or on the page that is being drawn.
int pixel_colour_on(int page, int16_t x, int16_t y);
int pixel_colour(int16_t x, int16_t y);
// The skier's pose as the test figures show it on a page (their top row, line 150, holds
// as many pixels as the pose's number).
int skier_pose_on(int page);

// The big characters standing at text columns column, column + 4, ... of row: the set's
// character where all four glyphs of one stand, '~' where the cells hold anything else.
std::string big_text(int16_t column, int16_t row, int count);
inline std::string clock_text() { return big_text(40, 0, 8); }    // "mm:ss;hh"
inline std::string signal_text() { return big_text(30, 10, 5); }  // READY, GO!, GOAL!

// A course in the row store: each text is one row, blanks to its right.
class TestCourse {
 public:
  explicit TestCourse(const std::vector<std::string>& rows);
  ~TestCourse();
  TestCourse(const TestCourse&) = delete;
  TestCourse& operator=(const TestCourse&) = delete;

 private:
  std::vector<CourseRow> rows_;
};
TestCourse blank_course(int rows);

// A fresh machine with the steering tables built, the frame clock and the mouse installed,
// and skier figures that show their pose numbers.
class RaceTest : public ::testing::Test {
 protected:
  void SetUp() override { start_machine(quiet_config()); }
  static void start_machine(const MachineConfig& config);
};

// What one retrace showed during a whole race; frame n of the race ends at the retrace
// of index n (frames run well within one retrace period in virtual time).
struct RetraceShot {
  std::string clock;
  std::string signal;
  uint16_t corner;  // the character word of the top-left cell
  uint8_t display_page;
  uint8_t draw_page;
  uint8_t sky[3];  // colour 5 of the analog palette: green, red, blue
};

// Runs run_race with input given at retraces counted from the race's start; the action
// given for retrace n runs at that retrace, after frame n has ended.
class RaceRun : public HostHooks {
 public:
  std::map<uint64_t, std::function<void()>> actions;
  std::vector<RetraceShot> shots;  // shots[n] at the retrace that ends frame n; [0] unused
  int16_t result = -1;

  int16_t run();
  void on_retrace(uint64_t k) override;
  // The first retrace (1..) at which the signal row showed text, or 0 if none did.
  uint64_t first_shot_with_signal(const std::string& text) const;
  // The first retrace at which the clock was gone from the text screen, or 0.
  uint64_t first_shot_without_clock() const;
  // The first retrace at which the clock showed text, or 0.
  uint64_t first_shot_with_clock(const std::string& text) const;

 private:
  uint64_t start_ = 0;
};
