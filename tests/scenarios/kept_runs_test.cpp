// Kept runs by the real binary: a headless game of two ranked races with --keep-runs keeps
// both, each a recording that `talmorix --verify` proves with its place, the second carrying
// the first; a replay keeps nothing, nor a run without the option; runs/ that cannot be made
// is said and the status is 5.
#include <gtest/gtest.h>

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

// Whether `name` is a kept run of BUNNY by SKI as the keeper names it,
// BUNNY-0P-YYYY-MM-DDTHHMM-SKI[%E2%99%A5].recording, with its place P and whether the name
// ends in the grid's heart. (Read by hand: g++ 12 warns falsely of <regex> at -O1.)
bool kept_run_name(const std::string& name, char& place, bool& heart) {
  const std::string start = "BUNNY-0", stamp = "dddd-dd-ddTdddd", by = "-SKI";
  if (name.size() < start.size() + 2 + stamp.size() + by.size() ||
      name.compare(0, start.size(), start) != 0) {
    return false;
  }
  size_t at = start.size();
  place = name[at++];
  if ((place != '1' && place != '2') || name[at++] != '-') return false;
  for (char form : stamp) {
    const char c = name[at++];
    if (form == 'd' ? (c < '0' || c > '9') : c != form) return false;
  }
  if (name.compare(at, by.size(), by) != 0) return false;
  const std::string rest = name.substr(at + by.size());
  heart = rest == "%E2%99%A5.recording";
  return heart || rest == ".recording";
}

TEST_F(KeptRuns, TwoRankedRacesAreKeptAndEachVerifiesWithItsPlace) {
  ASSERT_EQ(play({"--keep-runs", (root / "runs").string()}, (root / "two.script").string()), 0)
      << read_file(root / "play.err");
  const std::set<std::string> kept = runs(root / "runs");
  ASSERT_EQ(kept.size(), 2u);
  std::vector<std::string> files;
  for (const std::string& name : kept) {
    char place = 0;
    bool heart = false;
    ASSERT_TRUE(kept_run_name(name, place, heart)) << name;
    EXPECT_EQ(place, static_cast<char>('1' + files.size())) << name;
    EXPECT_EQ(heart, files.size() == 1) << name;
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
