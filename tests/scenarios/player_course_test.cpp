// A course map of the player's own played by the real binary: beside a copy of the game's
// files that --data names, with a line added to that copy's index; or from the directory of
// the written files (TALMORIX_SCORES, the player's data directory of an installed copy),
// which the drive reads first, with the whole index there. Either way the selection lists
// it after the game's own courses, it races to the goal, and its score file is its own.
#include <gtest/gtest.h>

#include <string>

#include "scenarios/game_run.h"
#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

// Blank rows: the skier runs straight down to the goal with the mouse still.
std::string own_course() {
  std::string map = "MY OWN RUN\r\n";
  for (int row = 0; row < 30; ++row) map += std::string(40, ' ') + "\r\n";
  return map;
}

// START, the course after the game's own, its race, a name of two letters and the title.
std::string race_script() {
  return "wait 60\nclick left\nwait 120\nmove " + std::to_string(40 * shipped_maps().size()) +
         " 0\nwait 4\nshot selection\nclick left\nwait 900\n"
         "move 145 15\nwait 4\nclick left\nwait 10\nmove 10 0\nwait 4\nclick left\nwait 10\n"
         "move 30 20\nwait 4\nclick left\nwait 20\nclick left\nwait 120\nkey ESC\nwait 100\n";
}

struct PlayerCourseCase {
  const char* name;
  bool in_overlay;  // the map and the index in the written files' directory, not the copy
};

class PlayerCourse : public testing::TestWithParam<PlayerCourseCase> {};

TEST_P(PlayerCourse, IsListedAfterTheGamesOwnAndKeepsItsOwnScoreFile) {
  const fs::path dir = fresh_directory(std::string("player-course-") + GetParam().name);
  const fs::path game = dir / "game", written = dir / "written", shots = dir / "shots";
  fs::create_directories(game);
  fs::create_directories(written);
  copy_game_data(game);
  const fs::path own = GetParam().in_overlay ? written : game;
  write_file(own / "MYRUN.MAP", own_course());
  write_file(own / "TALMORIX.PRF", read_file(game / "TALMORIX.PRF") + "MYRUN.MAP\r\n");
  write_file(dir / "race.script", race_script());
  const std::string scores = GetParam().in_overlay ? written.string() : "";
  const int status = run_program({(build_directory() / "talmorix").string(), "--headless", "--data",
                                  game.string(), "--script", (dir / "race.script").string(),
                                  "--shots", shots.string(), "--date", "2026-12-24"},
                                 {{"TALMORIX_SCORES", scores}}, (dir / "out").string(),
                                 (dir / "err").string(), 60);
  EXPECT_EQ(status, 0) << read_file(dir / "err");
  EXPECT_NE(read_file(shots / "selection.txt").find("MY OWN RUN"), std::string::npos)
      << read_file(shots / "selection.txt");
  const std::string score_file = read_file(own / "MYRUN.SCR");
  EXPECT_EQ(score_file_fault(score_file), "") << score_file;
  EXPECT_EQ(score_file.substr(0, 10), "AB        ");
  for (const std::string& map : shipped_maps()) {
    EXPECT_FALSE(fs::exists(own / (map.substr(0, map.find('.')) + ".SCR"))) << map;
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Drives, PlayerCourse,
                         testing::Values(PlayerCourseCase{"copy", false},
                                         PlayerCourseCase{"written", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
