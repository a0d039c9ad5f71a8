// The settings file: where it is, its lines over the options (a bad one named and ignored),
// the command line over it for a window run and not at all for a headless one, and the file
// --save-settings writes, which reads back to the same taste.
#include "host/options/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

const DosDate Today{2024, 3, 9};

Environment environment_of(const std::map<std::string, std::string>& variables) {
  return [variables](const char* name) -> const char* {
    auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  };
}

TEST(Settings, LiveInTheConfigHome) {
  EXPECT_EQ(settings_path(environment_of({{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}})),
            "/c/talmorix/talmorix.conf");
  EXPECT_EQ(settings_path(environment_of({{"XDG_CONFIG_HOME", "c"}, {"HOME", "/h"}})),
            "/h/.config/talmorix/talmorix.conf");
  EXPECT_EQ(settings_path(environment_of({})), "");
}

TEST(Settings, EachLineSetsItsOptionAndABadOneIsNamedAndIgnored) {
  HostOptions options = default_options("/game", Today);
  std::vector<std::string> problems;
  read_settings(
      "# a comment\n"
      "\n"
      "scale = 3   # a comment after it\n"
      "fullscreen=yes\n"
      "grab = no\r\n"
      "mouse-scale = 0.5\n"
      "n = 40\n"
      "scale 4\n"
      "speed = 9\n"
      "mouse-scale = 200\n"
      "fullscreen = maybe\n"
      "n = 500\n",
      "/c/talmorix.conf", options, problems);
  EXPECT_EQ(options.scale, 3);
  EXPECT_TRUE(options.fullscreen);
  EXPECT_FALSE(options.grab);
  EXPECT_DOUBLE_EQ(options.mouse_scale, 0.5);
  EXPECT_EQ(options.game_arguments, (std::vector<std::string>{"40"}));
  const std::string ignored = "; the line is ignored";
  EXPECT_EQ(problems,
            (std::vector<std::string>{
                "/c/talmorix.conf:8: no '=' between a name and a value" + ignored,
                "/c/talmorix.conf:9: unknown setting 'speed'" + ignored,
                "/c/talmorix.conf:10: bad value for mouse-scale: '200' (expected F, "
                "0.01..100)" +
                    ignored,
                "/c/talmorix.conf:11: bad value for fullscreen: 'maybe' (expected yes "
                "or no)" +
                    ignored,
                "/c/talmorix.conf:12: bad value for n: '500' (expected 5..127)" + ignored}));
}

TEST(Settings, TheWrittenFileReadsBackToTheSameTaste) {
  struct Case {
    const char* name;
    HostOptions options;
  };
  HostOptions chosen = default_options("/game", Today);
  chosen.scale = 3;
  chosen.fullscreen = true;
  chosen.grab = false;
  chosen.mouse_scale = 0.25;
  chosen.key_rate = 9;
  chosen.game_arguments = {"60"};
  const Case cases[] = {{"the defaults", default_options("/game", Today)}, {"chosen", chosen}};
  for (const Case& c : cases) {
    HostOptions read = default_options("/game", Today);
    read.scale = 9;  // what the file must set back, or leave unset for the default
    std::vector<std::string> problems;
    const std::string text = settings_text(c.options);
    read_settings(text, "f", read, problems);
    EXPECT_TRUE(problems.empty()) << c.name << ": " << problems[0];
    EXPECT_EQ(read.scale, c.options.scale == 0 ? 9 : c.options.scale) << c.name;
    EXPECT_EQ(read.fullscreen, c.options.fullscreen) << c.name;
    EXPECT_EQ(read.grab, c.options.grab) << c.name;
    EXPECT_DOUBLE_EQ(read.mouse_scale, c.options.mouse_scale) << c.name;
    EXPECT_EQ(read.key_rate, c.options.key_rate) << c.name;
    EXPECT_EQ(read.game_arguments, c.options.game_arguments) << c.name;
    // Every setting is named in the file, the defaults that no value names commented out.
    for (const char* line :
         {"scale =", "fullscreen =", "grab =", "mouse-scale =", "key-rate =", "n ="}) {
      EXPECT_NE(text.find(line), std::string::npos) << c.name << ": " << line;
    }
  }
  EXPECT_NE(settings_text(default_options("/game", Today)).find("\n# scale =\n"),
            std::string::npos);
}

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    root = fs::temp_directory_path() /
           ("talmorix-settings-" + std::to_string(seed()) + std::to_string(seed()));
    fs::create_directories(root);
    path = (root / "talmorix.conf").string();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  OptionsResult run(std::vector<const char*> words, HostOptions& options,
                    std::vector<std::string>& problems) {
    words.insert(words.begin(), "talmorix");
    return options_for_run(static_cast<int>(words.size()), words.data(),
                           default_options("/game", Today), path, options, problems);
  }
  fs::path root;
  std::string path;
};

TEST_F(SettingsFile, AWindowRunTakesItWithTheCommandLineOverItAndAHeadlessRunDoesNot) {
  std::ofstream(path) << "scale = 3\nfullscreen = yes\nn = 40\nbogus\n";
  struct Case {
    const char* name;
    std::vector<const char*> words;
    int scale;
    bool fullscreen;
    std::vector<std::string> game_arguments;
    size_t problems;
  };
  const Case cases[] = {
      {"window", {}, 3, true, {"40"}, 1},
      {"the command line over it", {"--scale", "2", "50"}, 2, true, {"50"}, 1},
      {"headless", {"--headless"}, 0, false, {}, 0},
  };
  for (const Case& c : cases) {
    HostOptions options;
    std::vector<std::string> problems;
    ASSERT_EQ(run(c.words, options, problems).outcome, OptionsOutcome::run) << c.name;
    EXPECT_EQ(options.scale, c.scale) << c.name;
    EXPECT_EQ(options.fullscreen, c.fullscreen) << c.name;
    EXPECT_EQ(options.game_arguments, c.game_arguments) << c.name;
    EXPECT_EQ(problems.size(), c.problems) << c.name;
  }
}

TEST_F(SettingsFile, NoFileIsNoProblemAndAFailedWriteSaysWhereAndWhy) {
  HostOptions options;
  std::vector<std::string> problems;
  ASSERT_EQ(run({}, options, problems).outcome, OptionsOutcome::run);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(options.scale, 0);

  options.scale = 4;
  ASSERT_EQ(write_settings((root / "a" / "talmorix.conf").string(), options), "");
  std::ofstream(root / "file") << "x";
  std::string problem = write_settings((root / "file" / "talmorix.conf").string(), options);
  EXPECT_NE(problem.find("cannot make " + (root / "file").string()), std::string::npos) << problem;
  EXPECT_NE(problem.find("Not a directory"), std::string::npos) << problem;
  EXPECT_NE(write_settings("", options), "");
}

// The real program: --save-settings writes the file from the options of its run (and says
// where); a window run then opens with them (tests/host/display checks the window's size).
TEST_F(SettingsFile, SaveSettingsWritesTheRunsTaste) {
  const std::string executable = TALMORIX_BINARY_DIR "/talmorix";
  if (!fs::exists(executable)) GTEST_SKIP() << "the talmorix executable is not built";
  std::ofstream(root / "q.script") << "quit\n";
  const std::string err = (root / "err").string();
  ASSERT_EQ(run_program({executable, "--headless", "--data", TALMORIX_BINARY_DIR, "--script",
                         (root / "q.script").string(), "--scale", "3", "--no-grab",
                         "--save-settings", "40"},
                        {{"XDG_CONFIG_HOME", root.string()}}, "/dev/null", err, 30),
            3)
      << read_text_file(err);
  const std::string file = (root / "talmorix" / "talmorix.conf").string();
  EXPECT_NE(read_text_file(err).find("settings written to " + file), std::string::npos)
      << read_text_file(err);
  HostOptions read = default_options("/game", Today);
  std::vector<std::string> problems;
  read_settings(read_text_file(file), file, read, problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(read.scale, 3);
  EXPECT_FALSE(read.grab);
  EXPECT_FALSE(read.fullscreen);
  EXPECT_EQ(read.game_arguments, (std::vector<std::string>{"40"}));
  // A file that cannot be written ends the run before it starts: status 2.
  std::ofstream(root / "blocked") << "x";
  EXPECT_EQ(run_program({executable, "--headless", "--data", TALMORIX_BINARY_DIR, "--script",
                         (root / "q.script").string(), "--save-settings"},
                        {{"XDG_CONFIG_HOME", (root / "blocked").string()}}, "/dev/null", err, 30),
            2);
  EXPECT_NE(read_text_file(err).find("--save-settings: cannot make"), std::string::npos)
      << read_text_file(err);
}

}  // namespace
