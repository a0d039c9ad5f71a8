// `cmake --install` makes a copy that runs where it is put: the executable finds its data in
// ../share/talmorix and its window module in ../lib/talmorix, and a player who cannot write there
// keeps the score files in their own data directory, where the next run reads them. The Debian
// package, once installed, plays the same way from /usr/games (./setup.sh test-package).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

// The cmake that configured this build, as its cache says.
std::string cmake_of_this_build() {
  std::string cache = read_text_file(TALMORIX_BINARY_DIR "/CMakeCache.txt");
  const std::string key = "\nCMAKE_COMMAND:INTERNAL=";
  size_t at = cache.find(key);
  if (at == std::string::npos) return find_program("cmake");
  at += key.size();
  return cache.substr(at, cache.find('\n', at) - at);
}

// The title, START, the first course, a finished race and an empty name: a score file. The
// course is closed across but for an opening by the left wall, then one in the middle, then
// one by the right wall, and the race is steered through them: six frames of the mouse
// turning the skier one way (a lean of about 26 degrees), a hold, six frames back.
std::string race_script() {
  auto turn = [](int counts) {
    std::string text;
    for (int i = 0; i < 6; ++i) text += "move " + std::to_string(counts) + " 0\nwait 1\n";
    return text;
  };
  return "wait 60\nshot title\nclick left\nwait 120\nclick left\nwait 211\n" + turn(-6) +
         "wait 40\n" + turn(6) + "wait 60\n" + turn(6) + "wait 30\n" + turn(-6) + "wait 150\n" +
         turn(6) + "wait 30\n" + turn(-6) +
         "wait 1743\nmove 185 35\nwait 4\nclick left\nwait 120\n";
}
const std::string RaceScript = race_script();
// The course selection, which shows the first course's ranking.
const char* const LookScript = "wait 60\nclick left\nwait 120\nshot select\n";

constexpr uid_t NOBODY = 65534;

// The sanitizers' options of this run without the leak check: the libraries that SDL loads
// keep memory to the end on purpose.
std::string leak_check_off() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return std::string(options != nullptr ? options : "") + ":detect_leaks=0";
}

// Whether a user with no rights of their own can walk down to `directory`.
bool others_can_reach(const fs::path& directory) {
  for (fs::path at = fs::absolute(directory); ; at = at.parent_path()) {
    std::error_code error;
    fs::perms perms = fs::status(at, error).permissions();
    if (error || (perms & fs::perms::others_exec) == fs::perms::none) return false;
    if (at == at.root_path()) return true;
  }
}

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(TALMORIX_BINARY_DIR "/talmorix")) {
      GTEST_SKIP() << "the talmorix executable is not built";
    }
    std::random_device seed;
    fs::path base = fs::temp_directory_path();
    if (geteuid() == 0 && !others_can_reach(base)) base = "/tmp";
    root_ = base / ("talmorix-install-" + std::to_string(seed()) + std::to_string(seed()));
    fs::create_directories(root_ / "home");
    // Open to the unprivileged user that the runs take on when the test runs as root.
    fs::permissions(root_, fs::perms::all);
    fs::permissions(root_ / "home", fs::perms::all);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!root_.empty()) {
      fs::permissions(root_ / "prefix" / "share" / "talmorix", fs::perms::owner_all,
                      fs::perm_options::add, ignored);
      fs::remove_all(root_, ignored);
    }
  }

  // Runs the installed `game` headless with `script` as a player without the right to write
  // the installed files, whose data directory is `data_home` ("" for none: then
  // ~/.local/share); its status.
  int play(const std::string& game, const std::string& name, const char* script,
           const std::string& data_home = "") {
    fs::path path = root_ / (name + ".script");
    std::ofstream(path) << script;
    bool root_user = geteuid() == 0;
    return run_program({game, "--headless", "--script", path.string(), "--shots",
                        (root_ / "home" / "shots").string(), "--date", "2026-03-01"},
                       {{"HOME", (root_ / "home").string()},
                        {"XDG_DATA_HOME", data_home},
                        {"TALMORIX_SCORES", ""}},
                       (root_ / (name + ".out")).string(), (root_ / (name + ".err")).string(), 60,
                       root_user ? NOBODY : uid_t(-1), root_user ? NOBODY : gid_t(-1));
  }

  // Runs the installed `game` in a window of SDL's dummy driver through a script that
  // switches the machine off: 3 once the game's window module is found and loaded.
  int open_a_window(const std::string& game) {
    fs::path path = root_ / "window.script";
    std::ofstream(path) << "wait 5\nquit\n";
    return run_program({game, "--script", path.string()},
                       {{"SDL_VIDEODRIVER", "dummy"},
                        {"HOME", (root_ / "home").string()},
                        {"XDG_CONFIG_HOME", (root_ / "home").string()},
                        {"TALMORIX_SCORES", ""},
                        {"ASAN_OPTIONS", leak_check_off()}},
                       (root_ / "window.out").string(), (root_ / "window.err").string(), 60);
  }

  std::string said(const std::string& name) const {
    return read_text_file((root_ / (name + ".out")).string()) +
           read_text_file((root_ / (name + ".err")).string());
  }

  // A race on the installed `game`, whose data are in `share`, by a player whose score files
  // belong in `kept` (under `data_home`, as for play): the data are found (the title is the
  // build tree's own), the score goes to `kept` and nowhere else, and the next run reads it.
  void race_keeps_the_score_with_the_player(const std::string& game, const fs::path& share,
                                            const fs::path& kept,
                                            const std::string& data_home = "") {
    ASSERT_EQ(play(game, "race", RaceScript.c_str(), data_home), 3) << said("race");
    fs::path built_title = root_ / "built" / "title.png";
    const std::string built_game = std::string(TALMORIX_BINARY_DIR) + "/talmorix";
    ASSERT_EQ(run_program({built_game, "--headless", "--data", TALMORIX_BINARY_DIR, "--script",
                           (root_ / "race.script").string(), "--shots", (root_ / "built").string(),
                           "--date", "2026-03-01"},
                          {{"TALMORIX_SCORES", (root_ / "built-scores").string()}}, "/dev/null",
                          "/dev/null", 60),
              3);
    EXPECT_EQ(read_text_file((root_ / "home" / "shots" / "title.png").string()),
              read_text_file(built_title.string()));
    EXPECT_FALSE(read_text_file(built_title.string()).empty());

    std::vector<std::string> scores;
    std::error_code error;
    for (fs::directory_iterator it(kept, error), end; !error && it != end; it.increment(error)) {
      scores.push_back(it->path().filename().string());
    }
    EXPECT_EQ(scores, std::vector<std::string>{"BUNNY.SCR"}) << kept;
    for (const fs::directory_entry& entry : fs::directory_iterator(share)) {
      EXPECT_NE(entry.path().extension(), ".SCR") << entry.path();
    }

    // The next run reads the player's score: the race's date is in the ranking.
    ASSERT_EQ(play(game, "look", LookScript, data_home), 3) << said("look");
    EXPECT_NE(read_text_file((root_ / "home" / "shots" / "select.txt").string()).find("03/01/26"),
              std::string::npos);
  }

  fs::path root_;
};

TEST_F(Installed, ACopyInstalledUnderAPrefixFindsItsDataAndKeepsScoresWithThePlayer) {
  std::string cmake = cmake_of_this_build();
  ASSERT_FALSE(cmake.empty()) << "no cmake";
  fs::path prefix = root_ / "prefix";
  ASSERT_EQ(run_program({cmake, "--install", TALMORIX_BINARY_DIR, "--prefix", prefix.string()},
                        {}, (root_ / "install.out").string(), (root_ / "install.err").string(),
                        120),
            0)
      << said("install");
  fs::path share = prefix / "share" / "talmorix";
  for (const char* file :
       {"bin/talmorix", "lib/talmorix/talmorix-window.so", "share/talmorix/TALMORIX.FNT",
        "share/talmorix/TALMORIX.C64", "share/talmorix/TALMORIX.PRF",
        "share/applications/talmorix.desktop", "share/icons/hicolor/16x16/apps/talmorix.png",
        "share/icons/hicolor/256x256/apps/talmorix.png", "share/man/man6/talmorix.6.gz",
        "share/metainfo/invalid.talmorix.talmorix.metainfo.xml"}) {
    EXPECT_TRUE(fs::exists(prefix / file)) << file;
  }
  // The menu entry starts the game by its installed path, whatever PATH holds.
  std::string entry = read_text_file((prefix / "share/applications/talmorix.desktop").string());
  EXPECT_NE(entry.find("\nExec=" + (prefix / "bin" / "talmorix").string() + "\n"),
            std::string::npos)
      << entry;
  if (geteuid() != 0) {
    fs::permissions(share, fs::perms::owner_write | fs::perms::group_write |
                               fs::perms::others_write, fs::perm_options::remove);
  }
  race_keeps_the_score_with_the_player((prefix / "bin" / "talmorix").string(), share,
                                       root_ / "home" / ".local" / "share" / "talmorix");
  EXPECT_EQ(open_a_window((prefix / "bin" / "talmorix").string()), 3) << said("window");
}

// The Debian package as installed on this machine, whose executable ./setup.sh test-package
// names in TALMORIX_INSTALLED_GAME (skipped without it): it finds its data in
// /usr/share/games/talmorix, which no player may write, and keeps the score in the player's
// XDG data directory.
TEST_F(Installed, ThePackagedGameKeepsTheScoreInThePlayersXdgDataDirectory) {
  const char* game = std::getenv("TALMORIX_INSTALLED_GAME");
  if (game == nullptr || game[0] == '\0') {
    GTEST_SKIP() << "TALMORIX_INSTALLED_GAME names no installed game";
  }
  fs::path share = fs::path(game).parent_path() / ".." / "share" / "games" / "talmorix";
  ASSERT_TRUE(fs::exists(share / "TALMORIX.FNT")) << share;
  fs::path data_home = root_ / "home" / "data";
  race_keeps_the_score_with_the_player(game, share, data_home / "talmorix", data_home.string());
  EXPECT_EQ(open_a_window(game), 3) << said("window");
}

}  // namespace
