// A race steered by a script: the mouse's counts of `move 6 0` every frame turn the skier,
// the turns cost speed, and the time at the goal is not the time of the same race with the
// mouse held still. The same steered script twice gives the same score file.
#include <gtest/gtest.h>

#include <string>

#include "scenarios/game_run.h"

namespace fs = std::filesystem;

namespace {

// START, the first course, its race from READY, then the end cell of the name grid at once.
std::string race_script(const std::string& steering) {
  return "wait 60\nclick left\nwait 120\nclick left\nwait 350\n" + steering +
         "wait 2500\nmove 185 35\nwait 5\nclick left\nwait 20\nclick left\nwait 150\n";
}

// A slalom line: 18 frames of 6 counts to the right, a hold, 36 frames to the left, a hold,
// and back to the fall line.
std::string slalom() {
  std::string text;
  auto turn = [&text](int frames, int counts) {
    for (int i = 0; i < frames; ++i) text += "move " + std::to_string(counts) + " 0\nwait 1\n";
  };
  turn(18, 6);
  text += "wait 25\n";
  turn(36, -6);
  text += "wait 25\n";
  turn(18, 6);
  return text;
}

// The first row of the score file after the run: the time the race ended with.
std::string race_result(const std::string& script) {
  fs::path game = fresh_directory("steering");
  copy_game_data(game);
  GameRun run = run_game_script(game, script);
  EXPECT_EQ(run.status, MACHINE_OFF) << run.err;
  std::string scores = read_file(game / "BUNNY.SCR");
  fs::remove_all(game);
  EXPECT_EQ(score_file_fault(scores), "") << scores;
  return scores;
}

TEST(SteeredRace, TheTurnsChangeTheTimeAndTheSameScriptGivesTheSameFile) {
  std::string still = race_result(race_script(""));
  std::string steered = race_result(race_script(slalom()));
  // Row 1: ten blanks for the name, the time key in five places at column 11.
  EXPECT_EQ(still.substr(11, 5), " 1708");
  EXPECT_NE(steered.substr(11, 5), still.substr(11, 5));
  EXPECT_GT(std::stoi(steered.substr(11, 5)), 1708);
  EXPECT_EQ(race_result(race_script(slalom())), steered);
}

}  // namespace
