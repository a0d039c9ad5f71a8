// Kept runs by the real binary: a headless game of two ranked races with --keep-runs keeps
// both, each a recording that `talmorix --verify` proves with its place, the second carrying
// the first; a replay keeps nothing, nor a run without the option; runs/ that cannot be made
// is said and the status is 5.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "scenarios/game_run.h"
#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

// Two rounds of the play cycle's race on the first course, then EXIT: the first named SKI,
// the second SKI and the grid's heart, which the score file holds as the byte of its glyph.
std::string two_ranked_races() {
  const std::string cycle =
      read_file(fs::path(TALMORIX_SOURCE_DIR) / "tests" / "scenarios" / "play_cycle.script");
  const size_t from = cycle.find("shot title\n") + std::string("shot title\n").size();
  const size_t to = cycle.find("move 0 60\n");
  const std::string race = cycle.substr(from, to - from);
  std::string hearted = race;
  const std::string to_the_end = "move 150 10\n";
  hearted.replace(hearted.find(to_the_end), to_the_end.size(),
                  "move 40 10\nwait 4\nclick left\nwait 10\nmove 110 0\n");
  return "wait 60\n" + race + hearted + cycle.substr(to);
}

class KeptRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fresh_directory("kept-runs");
    fs::create_directories(root / "game");
    fs::create_directories(root / "home");
    copy_game_data(root / "game");
    write_file(root / "two.script", two_ranked_races());
  }
  void TearDown() override { fs::remove_all(root); }

  int play(const std::vector<std::string>& more, const std::string& script) {
    std::vector<std::string> argv{talmorix(), "--headless", "--data",  (root / "game").string(),
                                  "--script", script,       "--shots", (root / "shots").string(),
                                  "--date",   "2026-12-24"};
    argv.insert(argv.end(), more.begin(), more.end());
    return run_program(argv,
                       {{"TALMORIX_SCORES", ""},
                        {"HOME", (root / "home").string()},
                        {"XDG_DATA_HOME", (root / "home" / "data").string()}},
                       (root / "play.out").string(), (root / "play.err").string(), 120);
  }
  std::set<std::string> runs(const fs::path& directory) const {
    std::set<std::string> names;
    if (!fs::exists(directory)) return names;
    for (const auto& entry : fs::directory_iterator(directory))
      names.insert(entry.path().filename().string());
    return names;
  }
  static std::string talmorix() { return (build_directory() / "talmorix").string(); }
  fs::path root;
};

TEST_F(KeptRuns, TwoRankedRacesAreKeptAndEachVerifiesWithItsPlace) {
  ASSERT_EQ(play({"--keep-runs", (root / "runs").string()}, (root / "two.script").string()), 0)
      << read_file(root / "play.err");
  const std::set<std::string> kept = runs(root / "runs");
  ASSERT_EQ(kept.size(), 2u);
  const std::regex named(R"(BUNNY-0([12])-\d{4}-\d\d-\d\dT\d{4}-SKI(%E2%99%A5)?\.recording)");
  std::vector<std::string> files;
  for (const std::string& name : kept) {
    std::smatch place;
    ASSERT_TRUE(std::regex_match(name, place, named)) << name;
    EXPECT_EQ(place[1], std::to_string(files.size() + 1)) << name;
    EXPECT_EQ(place[2].matched, files.size() == 1) << name;
    files.push_back((root / "runs" / name).string());
  }

  std::vector<std::string> argv{talmorix(), "--verify", "--data", (root / "game").string()};
  argv.insert(argv.end(), files.begin(), files.end());
  const int status = run_program(argv, {}, (root / "verify.out").string(),
                                 (root / "verify.err").string(), 300);
  const std::string out = read_file(root / "verify.out");
  EXPECT_EQ(status, 0) << out;
  const std::string race = " BUNNY.MAP BUNNY HILL 0\u203217\u203308 ";
  EXPECT_EQ(out, files[0] + " race 1:" + race + "1st SKI 12/24/26 verified\n" + files[1] +
                     " race 1:" + race + "1st SKI 12/24/26 verified\n" + files[1] +
                     " race 2:" + race + "2nd SKI\u2665 12/24/26 verified\n");

  // Replaying a kept run keeps nothing, even when asked; a run without the option keeps
  // nothing in the player's data directory.
  EXPECT_EQ(play({"--keep-runs", (root / "again").string()}, files[1]), 3)
      << read_file(root / "play.err");
  EXPECT_TRUE(runs(root / "again").empty());
  EXPECT_EQ(play({}, (root / "two.script").string()), 0);
  EXPECT_TRUE(runs(root / "home" / "data" / "talmorix" / "runs").empty());
  EXPECT_EQ(runs(root / "runs"), kept);
}

TEST_F(KeptRuns, ARunThatCannotBeKeptIsSaidAndEndsWithStatusFive) {
  write_file(root / "runs", "not a directory");
  EXPECT_EQ(play({"--keep-runs", (root / "runs").string()}, (root / "two.script").string()), 5);
  const std::string said = read_file(root / "play.err");
  EXPECT_NE(said.find("talmorix: cannot keep the run of BUNNY.MAP (SKI, place 1) in "),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("(SKI\u2665, place 2)"), std::string::npos) << said;
  EXPECT_EQ(read_file(root / "runs"), "not a directory");
  EXPECT_EQ(score_file_fault(read_file(root / "game" / "BUNNY.SCR")), "") << "the game went on";
}

}  // namespace
