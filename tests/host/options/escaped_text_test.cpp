// Outside text in messages: every byte a terminal could act on shown as \xHH, and the real
// program's messages that quote an option's value, a settings line or a path carrying none.
#include "host/options/escaped_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

TEST(EscapedText, ShowsEveryByteOutsidePrintableAsciiAndReadsBack) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"/home/ann/talmorix.conf", "/home/ann/talmorix.conf"},
      {"\x1b]0;X\x07", "\\x1B]0;X\\x07"},  // retitles the terminal
      {"a\\x1B", "a\\\\x1B"},              // a backslash is not taken for an escape
      {std::string("\0\n\t\x7f", 4), "\\x00\\x0A\\x09\\x7F"},
      {"\x9b"
       "2J caf\xc3\xa9",
       "\\x9B2J caf\\xC3\\xA9"},  // C1's CSI clears the screen
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escaped(c.text), c.shown);
    EXPECT_EQ(escaped_word(c.text), "'" + c.shown + "'");
  }
}

// The real program: what it says of outside text carries no control byte, and says the text.
class OutsideTextInMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(executable)) GTEST_SKIP() << "the talmorix executable is not built";
    std::random_device seed;
    root = fs::temp_directory_path() /
           ("talmorix-escaped-" + std::to_string(seed()) + std::to_string(seed()));
    fs::create_directories(root);
    std::ofstream(root / "q.script") << "quit\n";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  // Standard error of a run, which must hold `says` and no byte below 0x20 but the line end.
  void expect_said(const std::vector<std::string>& words, const std::string& says,
                   const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    const std::string err = (root / "err").string();
    std::vector<std::string> argv{executable};
    argv.insert(argv.end(), words.begin(), words.end());
    auto with = environment;
    with.emplace_back("SDL_VIDEODRIVER", "dummy");
    if (run_program(argv, with, "/dev/null", err, 30) < 0) ADD_FAILURE() << "the run hung";
    const std::string said = read_text_file(err);
    EXPECT_NE(said.find(says), std::string::npos) << said;
    for (char c : said) {
      EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n')
          << "a raw control byte in: " << escaped(said);
    }
  }
  const std::string executable = TALMORIX_BINARY_DIR "/talmorix";
  fs::path root;
};

const std::string Retitle = "\x1b]0;X\x07";
const std::string Shown = "\\x1B]0;X\\x07";

TEST_F(OutsideTextInMessages, AnOptionsValueAndAnUnknownOption) {
  expect_said({"--scale", Retitle}, "bad value for --scale: '" + Shown + "'");
  expect_said({"--data", Retitle}, "--data: no such directory: '" + Shown + "'");
  expect_said({"--" + Retitle}, "unknown option '--" + Shown + "'");
}

TEST_F(OutsideTextInMessages, TheScriptAndDataPaths) {
  const std::string script = (root / ("x" + Retitle)).string();
  expect_said({"--headless", "--script", script},
              (root / ("x" + Shown)).string() + ": cannot read the script");
  // A game directory that is there and holds no game: the hint names it.
  fs::create_directories(root / ("data" + Retitle));
  expect_said({"--headless", "--data", (root / ("data" + Retitle)).string()},
              "no TALMORIX.FNT in " + (root / ("data" + Shown)).string() + " (the directory");
  // A game there whose course index the drive may not open (a link in its place): the drive's
  // own message names the file under the directory's name, escaped.
  const fs::path game = root / ("game" + Retitle);
  fs::create_directories(game);
  for (const char* file : {"TALMORIX.FNT", "TALMORIX.C64"}) {
    fs::copy_file(fs::path(TALMORIX_BINARY_DIR) / file, game / file);
  }
  fs::create_symlink(fs::path(TALMORIX_BINARY_DIR) / "TALMORIX.PRF", game / "TALMORIX.PRF");
  std::ofstream(root / "start.script") << "wait 60\nclick left\nwait 120\nquit\n";
  expect_said({"--headless", "--data", game.string(), "--script", (root / "start.script").string()},
              "talmorix: cannot read " + (root / ("game" + Shown)).string() + "/TALMORIX.PRF");
}

TEST_F(OutsideTextInMessages, TheSettingsPathAndItsLines) {
  const fs::path config = root / ("config" + Retitle);
  const std::string shown_file = (root / ("config" + Shown) / "talmorix/talmorix.conf").string();
  const std::vector<std::string> run{"--headless", "--data", TALMORIX_BINARY_DIR, "--script",
                                     (root / "q.script").string()};
  std::vector<std::string> save = run;
  save.push_back("--save-settings");
  expect_said(save, "settings written to " + shown_file, {{"XDG_CONFIG_HOME", config.string()}});
  // A window run reads the file; the dummy video driver lets it start without a display.
  std::ofstream(config / "talmorix/talmorix.conf")
      << Retitle << " = 1\nscale = " << Retitle << "\n";
  std::vector<std::string> window = run;
  window.erase(window.begin());
  expect_said(window, shown_file + ":1: unknown setting '" + Shown + "'",
              {{"XDG_CONFIG_HOME", config.string()}});
  expect_said(window, shown_file + ":2: bad value for scale: '" + Shown + "'",
              {{"XDG_CONFIG_HOME", config.string()}});
}

}  // namespace
