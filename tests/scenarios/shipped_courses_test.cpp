// The shipped courses ask for skill: on none of them does a race with the mouse held still
// from the start reach the goal (the skier runs into a row closed across but for an opening
// off the fall line, and stands there for good), and docs/courses.md describes each as it is.
// That the keys-steered test player gets down each in its par is hand_steering_test's.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/picture/screen_text.h"
#include "input/mouse.h"
#include "platform/face/pc98.h"
#include "race/race_clock.h"
#include "scenarios/game_run.h"
#include "scenarios/hand_player.h"

namespace fs = std::filesystem;

namespace {

// Retraces of racing after the pick: more than twice the longest par, far past where any of
// the courses would be finished by a skier who got on at all.
constexpr int CUT_OFF = 20000;
// A skier stopped for good: over this many frames before the cut-off, the scene (the clock
// and the skier left out) takes no more than a few looks. A skier stopped against a closed
// row may be pushed to and fro between two places there, but never gets on.
constexpr int STILL_FRAMES = 5000;
constexpr size_t STILL_LOOKS = 6;
// Retraces before the race is picked in the script below.
constexpr uint64_t BEFORE_RACE = 190;

// The scene of the shown page above the skier, the clock's lines left out.
uint32_t scene_hash() {
  const GraphicsState& g = pc98().graphics;
  uint32_t hash = 2166136261u;
  for (int plane = 0; plane < 4; ++plane) {
    for (int offset = 40 * 80; offset < 150 * 80; ++offset)
      hash = (hash ^ g.planes[g.display_page][plane][offset]) * 16777619u;
  }
  return hash;
}

// Watches a race: whether its ranking (or the name grid before it) came up, and the looks of
// the scene near the cut-off.
class RaceWatch : public HostHooks {
 public:
  void on_retrace(uint64_t k) override {
    const MouseStateFields& m = MouseState;
    bool grid = m.x_min == 0 && m.x_max == 189 && m.y_min == 0 && m.y_max == 39;
    if (grid || (k % 30 == 0 && screen_text().find("SCORE RANKING") != std::string::npos))
      finished = true;
    if (k >= BEFORE_RACE + CUT_OFF - STILL_FRAMES) looks.insert(scene_hash());
  }
  bool finished = false;
  std::set<uint32_t> looks;  // the scenes of the last STILL_FRAMES frames
};

std::string hands_off_script(int course) {
  return "wait 60\nclick left\nwait 120\nmove " + std::to_string(40 * course) +
         " 0\nwait 10\nclick left\nwait " + std::to_string(CUT_OFF) + "\n";
}

class HandsOff : public ::testing::TestWithParam<int> {};

TEST_P(HandsOff, ARaceWithTheMouseHeldStillNeverReachesTheGoalAndEndsStoodStill) {
  const std::string map = shipped_maps()[static_cast<size_t>(GetParam())];
  fs::path game = fresh_directory("hands-off");
  copy_shipped_game_data(game);
  RaceWatch watch;
  GameRun run = run_game_script_watched(game, hands_off_script(GetParam()), &watch);
  fs::remove_all(game);
  EXPECT_EQ(run.status, MACHINE_OFF) << run.err;
  EXPECT_FALSE(watch.finished) << map << " was finished with no input, in " << race_clock_text();
  // The clock ran on through the whole cut-off (the race did not end some other way) ...
  EXPECT_GE(RaceClock.minutes, 5) << map << ": " << race_clock_text();
  // ... while the skier stood where they were stopped.
  EXPECT_LE(watch.looks.size(), STILL_LOOKS) << map << ": the skier still gets on at the cut-off";
}

// The tests' own courses are the ones a race with the mouse held still gets down: the same
// watch sees the first of them finished, so the one above can tell.
TEST(HandsOffOnTheTestsCourses, TheWatchSeesTheFirstFinished) {
  fs::path game = fresh_directory("hands-off-own");
  copy_game_data(game);
  RaceWatch watch;
  GameRun run = run_game_script_watched(game, hands_off_script(0), &watch);
  fs::remove_all(game);
  EXPECT_EQ(run.status, MACHINE_OFF) << run.err;
  EXPECT_TRUE(watch.finished);
}

INSTANTIATE_TEST_SUITE_P(EveryShippedCourse, HandsOff,
                         ::testing::Range(0, static_cast<int>(shipped_maps().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           std::string name = shipped_maps()[static_cast<size_t>(info.param)];
                           return name.substr(0, name.find('.'));
                         });

// docs/courses.md's table row of a map: its cells between the bars, trimmed.
std::vector<std::string> table_row(const std::string& map) {
  std::istringstream doc(read_file(fs::path(TALMORIX_SOURCE_DIR) / "docs" / "courses.md"));
  for (std::string line; std::getline(doc, line);) {
    if (line.rfind("| `" + map + "` |", 0) != 0) continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    for (std::string part; std::getline(row, part, '|');) {
      size_t from = part.find_first_not_of(' '), to = part.find_last_not_of(' ');
      cells.push_back(from == std::string::npos ? "" : part.substr(from, to - from + 1));
    }
    return cells;
  }
  return {};
}

TEST(ShippedCourses, TheTableOfDocsCoursesGivesEachItsTitleAndRows) {
  std::vector<std::string> maps = shipped_maps();
  ASSERT_EQ(maps.size(), 6u);
  for (const std::string& map : maps) {
    std::istringstream text(read_file(build_directory() / map));
    std::string title, line;
    std::getline(text, title);
    if (!title.empty() && title.back() == '\r') title.pop_back();
    int rows = 0;
    while (std::getline(text, line)) rows += line.size() + 1 >= 40 ? 1 : 0;  // with its LF
    std::vector<std::string> cells = table_row(map);
    ASSERT_EQ(cells.size(), 5u) << map << " has no row of five cells in docs/courses.md";
    EXPECT_EQ(cells[1], title) << map;
    EXPECT_EQ(cells[2], std::to_string(rows)) << map;
    EXPECT_FALSE(cells[4].empty()) << map << ": what makes it hard";
  }
}

}  // namespace
