// The real program in a real window on a virtual X display: what it shows at a retrace is
// what the headless run of the same script shows at that retrace, byte for byte, and the
// signals that end a windowed run switch the machine off.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

const std::string Executable = TALMORIX_BINARY_DIR "/talmorix";

// Settled moments of the play cycle: the title, the course selection on two courses, the
// race before GO!, the race under way, and the selection again after ESC aborted the race.
const char* const ComparedScript =
    "wait 60\n"
    "shot title\n"
    "click left\n"
    "wait 120\n"
    "shot select\n"
    "move 60 0\n"
    "wait 30\n"
    "shot select_next\n"
    "move -60 0\n"
    "wait 30\n"
    "click left\n"
    "wait 70\n"
    "shot race_ready\n"
    "wait 250\n"
    "shot race_run\n"
    "key ESC\n"
    "wait 150\n"
    "shot select_again\n"
    "quit\n";
const char* const ComparedShots[] = {"title",    "select",   "select_next",
                                     "race_ready", "race_run", "select_again"};

class WindowOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(Executable)) GTEST_SKIP() << "the talmorix executable is not built";
    std::string problem;
    if (!display_.start(problem)) {
      GTEST_SKIP() << problem << ": the window is not tested on a display";
    }
    std::random_device seed;
    root_ = fs::temp_directory_path() /
            ("talmorix-display-" + std::to_string(seed()) + std::to_string(seed()));
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }

  // A game directory of its own holding the built data files.
  std::string game_directory(const std::string& name) {
    fs::path directory = root_ / name;
    fs::create_directories(directory);
    for (const fs::directory_entry& entry : fs::directory_iterator(TALMORIX_BINARY_DIR)) {
      std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".FNT" || extension == ".C64" ||
                                      extension == ".PRF" || extension == ".MAP")) {
        fs::copy_file(entry.path(), directory / entry.path().filename());
      }
    }
    return directory.string();
  }

  // The window on this display. In a sanitizer build its leak check is off: the desktop's
  // libraries that SDL loads (D-Bus, the X and GL drivers) keep memory to the end on purpose.
  std::vector<std::pair<std::string, std::string>> window_environment() const {
    const char* sanitizer = getenv("ASAN_OPTIONS");
    std::string options = std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0";
    return {{"DISPLAY", display_.name()}, {"SDL_VIDEODRIVER", "x11"}, {"TALMORIX_SCORES", ""},
            {"XAUTHORITY", ""}, {"ASAN_OPTIONS", options}};
  }

  std::string what_it_said(const std::string& name) const {
    return read_text_file((root_ / (name + ".out")).string()) +
           read_text_file((root_ / (name + ".err")).string());
  }

  VirtualDisplay display_;
  fs::path root_;
};

TEST_F(WindowOnDisplay, TheWindowShowsAtEachRetraceWhatTheHeadlessRunShows) {
#if defined(__SANITIZE_ADDRESS__)
  // On the wall clock the start-up's glyph transfers wait for retraces: a program slowed
  // several times over by the sanitizers is still loading its font at the retrace where the
  // headless run shows the title. The comparison is the normal build's.
  GTEST_SKIP() << "a sanitizer build runs too slowly to keep pace with the retraces";
#endif
  fs::path script = root_ / "compared.script";
  std::ofstream(script) << ComparedScript;
  auto run = [&](const std::string& name, bool headless) {
    std::vector<std::string> argv{Executable, "--data", game_directory(name), "--script",
                                  script.string(), "--shots", (root_ / (name + "-shots")).string(),
                                  "--date", "2026-03-01"};
    if (headless) {
      argv.push_back("--headless");
    } else {
      argv.insert(argv.end(), {"--scale", "1", "--no-grab"});
    }
    return run_program(argv, headless ? std::vector<std::pair<std::string, std::string>>{
                                            {"TALMORIX_SCORES", ""}}
                                      : window_environment(),
                       (root_ / (name + ".out")).string(), (root_ / (name + ".err")).string(),
                       90);
  };
  ASSERT_EQ(run("headless", true), 3) << what_it_said("headless");
  // The window runs on the wall clock: a host too busy to give a race frame its retrace makes
  // the game leave out far objects and show its late mark, as the machine would. Such a run
  // proves nothing either way, so a differing one is run again, up to three times.
  std::vector<std::string> differing;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    std::string name = "window" + std::to_string(attempt);
    ASSERT_EQ(run(name, false), 3) << what_it_said(name);
    differing.clear();
    for (const char* shot : ComparedShots) {
      for (const char* extension : {".png", ".tvram"}) {
        std::string headless =
            read_text_file((root_ / "headless-shots" / shot).string() + extension);
        std::string window = read_text_file((root_ / (name + "-shots") / shot).string() + extension);
        ASSERT_FALSE(headless.empty()) << shot << extension;
        if (headless != window) differing.push_back(std::string(shot) + extension);
      }
    }
    if (differing.empty()) break;
    std::printf("attempt %d: %zu shots differ, first %s\n", attempt, differing.size(),
                differing.front().c_str());
  }
  for (const std::string& shot : differing) {
    ADD_FAILURE() << shot << " differs in three window runs; all are in " << root_;
  }
  if (HasFailure()) root_.clear();  // kept for a person to look at
}

TEST_F(WindowOnDisplay, SigintAndSigtermSwitchTheMachineOff) {
  for (int signal_number : {SIGINT, SIGTERM}) {
    std::string name = "signal" + std::to_string(signal_number);
    fs::path script = root_ / (name + ".script");
    std::ofstream(script) << "wait 20\nshot up\n";
    fs::path up = root_ / (name + "-shots") / "up.png";
    ChildProcess window;
    ASSERT_TRUE(window.start({Executable, "--data", game_directory(name), "--script",
                              script.string(), "--shots", (root_ / (name + "-shots")).string(),
                              "--scale", "1"},
                             window_environment(), (root_ / (name + ".out")).string(),
                             (root_ / (name + ".err")).string()));
    int status = -1;
    for (int i = 0; i < 3000 && !fs::exists(up); ++i) {
      ASSERT_FALSE(window.wait(0.01, status)) << "ended early with " << status << "\n"
                                              << what_it_said(name);
    }
    ASSERT_TRUE(fs::exists(up)) << what_it_said(name);
    window.signal(signal_number);
    ASSERT_TRUE(window.wait(5, status)) << strsignal(signal_number) << " did not end the run";
    EXPECT_EQ(status, 3) << strsignal(signal_number) << "\n" << what_it_said(name);
  }
}

}  // namespace
