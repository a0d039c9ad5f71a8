// What `talmorix --watch` refuses before any window opens, by the real binary with no display
// at all (a check made after the window's would end in "no display"): a course that differs
// from the run's is named, a damaged link says why, a file that is no recording says so, and
// the options that would write the player's files are refused. Each ends with status 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenarios/game_run.h"
#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

class Watch : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fresh_directory("watch");
    fs::create_directories(root / "game");
    copy_game_data(root / "game");
  }
  void TearDown() override { fs::remove_all(root); }

  static std::string talmorix() { return (build_directory() / "talmorix").string(); }

  // The program's status and standard error, with neither a display nor a video driver.
  int run(std::vector<std::string> arguments, std::string& said) {
    arguments.insert(arguments.begin(), talmorix());
    const int status = run_program(arguments,
                                   {{"DISPLAY", ""},
                                    {"WAYLAND_DISPLAY", ""},
                                    {"SDL_VIDEODRIVER", ""},
                                    {"TALMORIX_SCORES", (root / "scores").string()}},
                                   (root / "run.out").string(), (root / "run.err").string(), 120);
    said = read_file(root / "run.err");
    return status;
  }

  fs::path root;
};

TEST_F(Watch, WhatCannotBePlayedIsSaidBeforeAWindowWithStatus2) {
  write_file(root / "short.script", "wait 60\nclick left\nwait 120\nquit\n");  // to the courses
  std::string said;
  ASSERT_EQ(run({"--headless", "--data", (root / "game").string(), "--script",
                 (root / "short.script").string(), "--record", (root / "short.rec").string()},
                said),
            3)
      << said;
  auto player_files = [&] {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(root / "scores", ignored)) {
      names.push_back(entry.path().string() + " " + read_file(entry.path()));
    }
    return names;
  };
  const std::vector<std::string> before = player_files();
  write_file(root / "link.txt", "https://example.org/talmorix/index.html#run=AAAA\n");
  // The course index changed after the run: named, where a window would have said only that
  // there is no display.
  fs::copy(root / "game", root / "changed", fs::copy_options::recursive);
  write_file(root / "changed" / "TALMORIX.PRF", "OTHER.MAP\r\n");
  const struct {
    std::vector<std::string> arguments;
    const char* said;
  } Cases[] = {
      {{"--watch", (root / "short.rec").string(), "--data", (root / "changed").string()},
       "short.rec: TALMORIX.PRF differs from the one the run read"},
      {{"--watch", "#run=AAAA"}, "talmorix: the link is damaged: its payload does not inflate"},
      {{"--watch", (root / "link.txt").string()},
       "talmorix: the link is damaged: its payload does not inflate"},
      {{"--watch", "#run=ab$d"}, "the link is damaged: its payload is not base64url"},
      {{"--watch", (root / "short.script").string()}, "short.script: no recording"},
      {{"--watch", (root / "absent.rec").string()}, "absent.rec"},
      {{"--watch", (root / "short.rec").string(), "--headless"}, "--verify FILE replays"},
      {{"--watch", (root / "short.rec").string(), "--record", (root / "again.rec").string()},
       "takes none of"},
  };
  for (const auto& c : Cases) {
    EXPECT_EQ(run(c.arguments, said), 2) << c.arguments[1] << ": " << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << c.arguments[1] << ": " << said;
    EXPECT_EQ(said.find("no display"), std::string::npos) << said;
  }
  EXPECT_FALSE(fs::exists(root / "again.rec"));
  EXPECT_EQ(player_files(), before) << "a refused watch wrote the player's files";
  // The recording as it is gets past every check, to the window that is not there.
  EXPECT_EQ(run({"--watch", (root / "short.rec").string(), "--data", (root / "game").string()},
                said),
            2);
  EXPECT_NE(said.find("no display"), std::string::npos) << said;
}

}  // namespace
