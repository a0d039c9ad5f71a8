// The real program, headless, ended by the signals that ask a run to end: each switches the
// machine off (status 3) and leaves the score files as they were.
#include <gtest/gtest.h>
#include <csignal>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

const std::string Executable = TALMORIX_BINARY_DIR "/talmorix";

class StopSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(Executable)) GTEST_SKIP() << "the talmorix executable is not built";
    std::random_device seed;
    root = fs::temp_directory_path() /
           ("talmorix-signals-" + std::to_string(seed()) + std::to_string(seed()));
  }
  void TearDown() override {
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
  }

  // A headless run on a game directory of its own with an old score file, that has taken
  // its first shot and would then wait for ever; false when it did not get that far.
  bool start(const std::string& name, ChildProcess& run) {
    game = root / name;
    fs::create_directories(game);
    for (const char* file : {"TALMORIX.FNT", "TALMORIX.C64", "TALMORIX.PRF", "BUNNY.MAP"}) {
      fs::copy_file(fs::path(TALMORIX_BINARY_DIR) / file, game / file);
    }
    std::ofstream(game / "BUNNY.SCR", std::ios::binary) << OldScores;
    std::ofstream(game / "s.script") << "wait 60\nshot up\nwait 4000000000\n";
    if (!run.start({Executable, "--headless", "--data", game.string(), "--script",
                    (game / "s.script").string(), "--shots", (game / "shots").string()},
                   {{"TALMORIX_SCORES", ""}}, (game / "out").string(), (game / "err").string())) {
      return false;
    }
    int status = -1;
    for (int i = 0; i < 3000 && !fs::exists(game / "shots" / "up.txt"); ++i) {
      if (run.wait(0.01, status)) return false;
    }
    return fs::exists(game / "shots" / "up.txt");
  }

  static constexpr const char* OldScores = "OLD SCORES\r\n";
  fs::path root, game;
};

TEST_F(StopSignals, EndAHeadlessRunWithStatusThreeAndKeepTheScores) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    const std::string name = strsignal(signal_number);
    ChildProcess run;
    ASSERT_TRUE(start(std::to_string(signal_number), run)) << name;
    run.signal(signal_number);
    int status = -1;
    ASSERT_TRUE(run.wait(10, status)) << name << " did not end the run";
    EXPECT_EQ(status, 3) << name << "\n" << read_text_file((game / "err").string());
    EXPECT_EQ(read_text_file((game / "BUNNY.SCR").string()), OldScores) << name;
  }
}

// Whether the process is stopped, within 10 seconds: the third field of /proc/PID/stat, after
// the name in parentheses.
bool stopped(pid_t pid) {
  for (int i = 0; i < 1000; ++i) {
    std::string stat = read_text_file("/proc/" + std::to_string(pid) + "/stat");
    size_t name_end = stat.rfind(')');
    if (name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] == 'T') {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Both come while the process is stopped, so the first is not answered before the second
// arrives (SIGINT is delivered first): the second ends the process as it does by default.
TEST_F(StopSignals, ASecondBeforeTheRunEndedEndsTheProcessByItself) {
  ChildProcess run;
  ASSERT_TRUE(start("twice", run));
  run.signal(SIGSTOP);
  ASSERT_TRUE(stopped(run.pid()));
  run.signal(SIGINT);
  run.signal(SIGTERM);
  run.signal(SIGCONT);
  int status = -1;
  ASSERT_TRUE(run.wait(10, status)) << "the signals did not end the run";
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_EQ(read_text_file((game / "BUNNY.SCR").string()), OldScores);
}

}  // namespace
