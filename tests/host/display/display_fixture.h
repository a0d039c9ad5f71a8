// The window of the real program on a virtual X display of its own (Xvfb, without a window
// manager: a bare X server), each test with a directory of its own for its runs' files.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "x_screen.h"

namespace fs = std::filesystem;

const std::string Executable = TALMORIX_BINARY_DIR "/talmorix";

class WindowOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(Executable)) GTEST_SKIP() << "the talmorix executable is not built";
    std::string problem;
    if (!display.start(problem, display_width, display_height, server_options)) {
      GTEST_SKIP() << problem << ": the window is not tested on a display";
    }
    std::random_device seed;
    root = fs::temp_directory_path() /
           ("talmorix-display-" + std::to_string(seed()) + std::to_string(seed()));
    fs::create_directories(root);
  }
  // A failed test keeps its files for a person to look at.
  void TearDown() override {
    if (root.empty()) return;
    if (HasFailure()) {
      std::printf("the runs' files are kept in %s\n", root.c_str());
      return;
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // A game directory of its own holding the built font and pictures and the tests' own
  // courses, whose races reach their goal with the mouse held still (tests/data/courses).
  std::string game_directory(const std::string& name) {
    fs::path directory = root / name;
    fs::create_directories(directory);
    const auto copy_files = [&](const fs::path& from, std::initializer_list<const char*> kinds) {
      for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const std::string extension = entry.path().extension().string();
        for (const char* kind : kinds) {
          if (entry.is_regular_file() && extension == kind) {
            fs::copy_file(entry.path(), directory / entry.path().filename());
          }
        }
      }
    };
    copy_files(TALMORIX_BINARY_DIR, {".FNT", ".C64"});
    copy_files(fs::path(TALMORIX_SOURCE_DIR) / "tests" / "data" / "courses", {".PRF", ".MAP"});
    return directory.string();
  }

  // The window on this display. In a sanitizer build its leak check is off: the desktop's
  // libraries that SDL loads (D-Bus, the X and GL drivers) keep memory to the end on purpose.
  std::vector<std::pair<std::string, std::string>> window_environment() const {
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    std::string options = std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0";
    return {{"DISPLAY", display.name()},
            {"SDL_VIDEODRIVER", "x11"},
            {"TALMORIX_SCORES", ""},
            {"XAUTHORITY", ""},
            {"XDG_CONFIG_HOME", (root / "config").string()},
            {"ASAN_OPTIONS", options}};
  }

  // Starts the window on a game directory of its own with the script `text` and `more`
  // options. With a `first_shot`, the script's shots go to NAME-shots and this is true once
  // that one is written (the window then shows it); without one, --shots is not given and
  // this is true once the window is on the screen. The mouse is not captured unless a click
  // in the window asks for it: the pointer's motion does not reach the game.
  bool start_window(ChildProcess& window, const std::string& name, const std::string& text,
                    const std::string& first_shot, std::vector<std::string> more = {},
                    std::vector<std::pair<std::string, std::string>> environment = {}) {
    fs::path script = root / (name + ".script");
    std::ofstream(script) << text;
    std::vector<std::string> argv{Executable, "--data", game_directory(name), "--script",
                                  script.string()};
    if (!first_shot.empty()) argv.insert(argv.end(), {"--shots", shots(name).string()});
    argv.insert(argv.end(), more.begin(), more.end());
    std::vector<std::pair<std::string, std::string>> all = window_environment();
    all.insert(all.end(), environment.begin(), environment.end());
    if (!window.start(argv, all, (root / (name + ".out")).string(),
                      (root / (name + ".err")).string())) {
      return false;
    }
    auto ready = [&] {
      if (!first_shot.empty()) return fs::exists(shots(name) / (first_shot + ".png"));
      return !shown_windows(display.name()).empty();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = -1;
    while (!ready()) {
      if (window.wait(0.01, status)) {
        start_problem = "the window run ended with status " + std::to_string(status);
        return false;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        start_problem = "the window was not ready in 60 s";
        return false;
      }
    }
    return true;
  }

  fs::path shots(const std::string& name) const { return root / (name + "-shots"); }

  // What a run wrote, and why start_window() gave up on it, if it did.
  std::string what_it_said(const std::string& name) const {
    return start_problem + "\n" + read_text_file((root / (name + ".out")).string()) +
           read_text_file((root / (name + ".err")).string());
  }

  std::string start_problem;
  int display_width = 1024, display_height = 768;
  std::vector<std::string> server_options;  // the X server's, besides its screen
  VirtualDisplay display;
  fs::path root;
};
