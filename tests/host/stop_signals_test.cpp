// The real program, headless, ended by the signals that ask a run to end: each switches the
// machine off (status 3) and leaves the score files as they were.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

const std::string Executable = TALMORIX_BINARY_DIR "/talmorix";

TEST(StopSignals, EndAHeadlessRunWithStatusThreeAndKeepTheScores) {
  if (!fs::exists(Executable)) GTEST_SKIP() << "the talmorix executable is not built";
  std::random_device seed;
  // Two random numbers in the name keep test runs going on at the same time out of each other's
  // directories.
  const fs::path root = fs::temp_directory_path() /
                        ("talmorix-signals-" + std::to_string(seed()) + std::to_string(seed()));
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    // strsignal may reuse its buffer at the next call, so the text is copied into a string.
    const std::string name = strsignal(signal_number);
    const fs::path game = root / std::to_string(signal_number);
    fs::create_directories(game);
    for (const char* file : {"TALMORIX.FNT", "TALMORIX.C64", "TALMORIX.PRF", "BUNNY.MAP"}) {
      fs::copy_file(fs::path(TALMORIX_BINARY_DIR) / file, game / file);
    }
    const std::string old_scores = "OLD SCORES\r\n";
    // The stream is a temporary: it is closed at the end of this statement, so the bytes are on
    // file before the program starts. Binary mode keeps the line ending as written.
    std::ofstream(game / "BUNNY.SCR", std::ios::binary) << old_scores;
    // The shot named up tells the test that the script is running; the huge wait after it keeps
    // the run alive until the signal comes.
    std::ofstream(game / "s.script") << "wait 60\nshot up\nwait 4000000000\n";
    ChildProcess run;
    ASSERT_TRUE(run.start({Executable, "--headless", "--data", game.string(), "--script",
                           (game / "s.script").string(), "--shots", (game / "shots").string()},
                          {{"TALMORIX_SCORES", ""}}, (game / "out").string(),
                          (game / "err").string()));
    int status = -1;
    // Polls for the shot up to 3000 times, and each wait doubles as a check that the program has
    // not ended by itself.
    for (int i = 0; i < 3000 && !fs::exists(game / "shots" / "up.txt"); ++i) {
      ASSERT_FALSE(run.wait(0.01, status)) << name << ": ended early with " << status;
    }
    // The loop also ends when its tries run out, so the shot is checked again before the signal is
    // sent.
    ASSERT_TRUE(fs::exists(game / "shots" / "up.txt")) << name;
    run.signal(signal_number);
    ASSERT_TRUE(run.wait(10, status)) << name << " did not end the run";
    EXPECT_EQ(status, 3) << name << "\n" << read_text_file((game / "err").string());
    EXPECT_EQ(read_text_file((game / "BUNNY.SCR").string()), old_scores) << name;
  }
  // With an error code remove_all does not throw, so a failed clean-up does not fail the test.
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

}  // namespace
