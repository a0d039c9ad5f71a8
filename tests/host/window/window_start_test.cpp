// The real program asked for a window where there may be no display: without one it ends at
// once with status 2 and the hint to run headless; a video driver the user names is kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

const std::string Executable = TALMORIX_BINARY_DIR "/talmorix";

TEST(WindowStart, WithoutADisplayEndsAtOnceWithTheHintAndANamedDriverIsKept) {
  if (!fs::exists(Executable)) GTEST_SKIP() << "the talmorix executable is not built";
  std::random_device seed;
  const fs::path root = fs::temp_directory_path() /
                        ("talmorix-start-" + std::to_string(seed()) + std::to_string(seed()));
  fs::create_directories(root);
  std::ofstream(root / "s.script") << "wait 5\nquit\n";
  struct Case {
    const char* name;
    const char *display, *wayland, *driver;  // "" unsets
    int status;
    const char* said;  // on standard error
  };
  const Case cases[] = {
      {"no display at all", "", "", "", 2, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"a display that is not there", ":59999", "", "", 2, "run with --headless"},
      {"the dummy driver named", "", "", "dummy", 3, ""},
  };
  // In a sanitizer build the leak check is off: the libraries that SDL loads (D-Bus among
  // them) keep memory to the end on purpose.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string asan = std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0";
  for (const Case& c : cases) {
    const std::string err = (root / "err").string();
    std::vector<std::pair<std::string, std::string>> environment{
        {"DISPLAY", c.display},  {"WAYLAND_DISPLAY", c.wayland},     {"SDL_VIDEODRIVER", c.driver},
        {"TALMORIX_SCORES", ""}, {"XDG_CONFIG_HOME", root.string()}, {"ASAN_OPTIONS", asan}};
    // 10 seconds is far more than either end takes; a window that waits for input lasts
    // until it is killed.
    EXPECT_EQ(run_program({Executable, "--data", TALMORIX_BINARY_DIR, "--script",
                           (root / "s.script").string()},
                          environment, "/dev/null", err, 10),
              c.status)
        << c.name << "\n"
        << read_text_file(err);
    EXPECT_NE(read_text_file(err).find(c.said), std::string::npos) << c.name;
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

}  // namespace
