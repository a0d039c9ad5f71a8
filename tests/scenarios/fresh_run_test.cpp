// A second run of the program in the same host process starts as a DOS process does, with its
// data segment as the program image holds it: nothing of the run before carries over.
#include <gtest/gtest.h>

#include <string>

#include "scenarios/game_run.h"

namespace fs = std::filesystem;

namespace {

// START, the first course, its race with a still mouse, then the ranking's name entry.
constexpr char ToTheName[] = "wait 60\nclick left\nwait 120\nclick left\nwait 2100\n";
// A B on the grid, then the end cell.
constexpr char SpellAB[] =
    "move 145 15\nwait 4\nclick left\nwait 10\nmove 10 0\nwait 4\nclick left\nwait 10\n"
    "move 30 20\nwait 4\nclick left\nwait 20\n";
// The recall cell, then the end cell.
constexpr char RecallAndEnd[] =
    "move 145 35\nwait 4\nclick left\nwait 10\nmove 40 0\nwait 4\nclick left\nwait 20\n";

// The name of the first row of BUNNY.SCR after a run of `script` in a fresh game directory.
std::string first_name_after(const std::string& script) {
  fs::path game = fresh_directory("fresh-run");
  copy_game_data(game);
  GameRun run = run_game_script(game, script);
  EXPECT_EQ(run.status, MACHINE_OFF) << run.err;
  std::string scores = read_file(game / "BUNNY.SCR");
  fs::remove_all(game);
  EXPECT_EQ(score_file_fault(scores), "") << scores;
  return scores.substr(0, 10);
}

TEST(FreshRun, TheRecallCellOfASecondRunHoldsNoNameOfTheFirst) {
  ASSERT_EQ(first_name_after(std::string(ToTheName) + SpellAB), "AB        ");
  EXPECT_EQ(first_name_after(std::string(ToTheName) + RecallAndEnd), std::string(10, ' '));
}

}  // namespace
