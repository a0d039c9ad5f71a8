// The real program maps SDL only for a run in a window: a headless run maps the few
// libraries the executable itself needs, a window run loads the window module and SDL with
// it, and a copy without a working module says so and ends with status 2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

const std::string Executable = TALMORIX_BINARY_DIR "/talmorix";

class WindowModule : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(Executable)) GTEST_SKIP() << "the talmorix executable is not built";
    std::random_device seed;
    root = fs::temp_directory_path() /
           ("talmorix-module-" + std::to_string(seed()) + std::to_string(seed()));
    fs::create_directories(root);
    std::ofstream(root / "s.script") << "wait 30\nquit\n";
  }
  void TearDown() override {
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
  }

  // Runs `game` with `options` and the script, in a window of SDL's dummy driver unless the
  // options say --headless; its status, and standard error in `err`.
  int run(const std::string& game, std::vector<std::string> options, std::string& err,
          std::vector<std::pair<std::string, std::string>> environment = {}) {
    std::vector<std::string> argv{game, "--data", TALMORIX_BINARY_DIR, "--script",
                                  (root / "s.script").string()};
    argv.insert(argv.end(), options.begin(), options.end());
    // SDL's libraries keep memory to the end on purpose: no leak check in a sanitizer build.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    environment.insert(environment.end(),
                       {{"SDL_VIDEODRIVER", "dummy"},
                        {"TALMORIX_SCORES", ""},
                        {"XDG_CONFIG_HOME", root.string()},
                        {"ASAN_OPTIONS",
                         std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0"}});
    const std::string err_path = (root / "err").string();
    int status = run_program(argv, environment, "/dev/null", err_path, 30);
    err = read_text_file(err_path);
    return status;
  }

  // The shared objects that the dynamic linker mapped into a run of the real executable, as
  // its trace of files names them: those it needs, and those loaded on demand.
  std::set<std::string> mapped_by(std::vector<std::string> options, int& status) {
    std::string err;
    status = run(Executable, std::move(options), err, {{"LD_DEBUG", "files"}});
    std::set<std::string> mapped;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
      const size_t file = line.find("file=");
      const size_t end = line.find(" [", file);
      if (file == std::string::npos || end == std::string::npos ||
          line.find("generating link map") == std::string::npos) {
        continue;
      }
      mapped.insert(fs::path(line.substr(file + 5, end - file - 5)).filename().string());
    }
    return mapped;
  }

  fs::path root;
};

bool holds(const std::set<std::string>& mapped, const std::string& part) {
  for (const std::string& name : mapped) {
    if (name.find(part) != std::string::npos) return true;
  }
  return false;
}

std::string listed(const std::set<std::string>& mapped) {
  std::string text;
  for (const std::string& name : mapped) text += name + " ";
  return text;
}

TEST_F(WindowModule, AHeadlessRunMapsNoSdlAndAWindowRunLoadsItWithTheModule) {
  int status = 0;
  const std::set<std::string> headless = mapped_by({"--headless"}, status);
  EXPECT_EQ(status, 3);
  // libc, libm, libstdc++, libgcc_s, libpng16, libz; a sanitizer build's runtimes besides.
  EXPECT_LE(headless.size(), 8u) << listed(headless);
  EXPECT_TRUE(holds(headless, "libpng16")) << "the trace read nothing: " << listed(headless);
  for (const char* never : {"libSDL2", "libX11", "talmorix-window"}) {
    EXPECT_FALSE(holds(headless, never)) << never << " in " << listed(headless);
  }

  const std::set<std::string> window = mapped_by({}, status);
  EXPECT_EQ(status, 3);
  for (const char* loaded : {"libSDL2", "talmorix-window.so"}) {
    EXPECT_TRUE(holds(window, loaded)) << loaded << " not in " << listed(window);
  }
}

TEST_F(WindowModule, ACopyWithoutAWorkingModuleSaysSoAndEndsWithStatusTwo) {
  // A copy of the executable in a folder of its own, where each case puts its module.
  const fs::path bin = root / "bin";
  fs::create_directories(bin);
  const fs::path game = bin / "talmorix";
  fs::copy_file(Executable, game);
  const fs::path module = bin / "talmorix-window.so";
  struct Case {
    const char* name;
    const char* module;  // the file copied in as the module; "" for none, "junk" for junk
    const char* said;
  };
  const Case cases[] = {
      {"no module", "", "the window module is not installed (looked for "},
      {"a damaged module", "junk", "cannot load the window module "},
      {"a library that is not the module", "libz", " is not the window module of this program"},
  };
  for (const Case& c : cases) {
    std::error_code ignored;
    fs::remove(module, ignored);
    if (std::string(c.module) == "junk") {
      std::ofstream(module) << "not a shared object\n";
    } else if (std::string(c.module) == "libz") {
      fs::copy_file(fs::canonical("/lib/x86_64-linux-gnu/libz.so.1"), module);
    }
    std::string err;
    EXPECT_EQ(run(game.string(), {}, err), 2) << c.name << "\n" << err;
    EXPECT_NE(err.find(c.said), std::string::npos) << c.name << "\n" << err;
    EXPECT_NE(err.find("run with --headless"), std::string::npos) << c.name << "\n" << err;
    if (*c.module != '\0') {
      EXPECT_NE(err.find(module.string()), std::string::npos) << c.name;
    }
  }
  // The same copy runs headless without any module.
  fs::remove(module);
  std::string err;
  EXPECT_EQ(run(game.string(), {"--headless"}, err), 3) << err;
}

}  // namespace
