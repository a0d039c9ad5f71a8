// The settings file: where it is, its lines over the options (a bad one named and ignored),
// the command line over it for a window run and not at all for a headless one, what is not
// a regular file of a settings file's size left alone and said, and the file --save-settings
// writes: the lines of the options given changed and every other kept, through a link, its
// mode kept, two saves at once losing nothing.
#include "host/options/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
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

// What is not a regular file of a settings file's size is said, not read (the run goes on
// with the command line alone), and --save-settings leaves it as it is.
TEST_F(SettingsFile, WhatIsNoSettingsFileIsSaidAndLeftAlone) {
  struct Case {
    const char* name;
    void (*make)(const std::string& path);
    const char* says;
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "a FIFO, not a regular file"},
      {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
       "a device, not a regular file"},
      {"a directory", [](const std::string& p) { fs::create_directory(p); },
       "a directory, not a regular file"},
      {"a huge file",
       [](const std::string& p) {
         std::ofstream(p) << "scale = 3\n";
         fs::resize_file(p, static_cast<uintmax_t>(3) << 30);  // sparse: no disk is used
       },
       "larger than 65536 bytes"},
      {"a byte too many",
       [](const std::string& p) {
         std::ofstream(p) << "scale = 3\n" << std::string(MOST_SETTINGS_BYTES - 9, '#') << "\n";
       },
       "larger than 65536 bytes"},
  };
  for (const Case& c : cases) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
    c.make(path);
    const fs::file_type kind = fs::symlink_status(path).type();
    const auto size = kind == fs::file_type::regular ? fs::file_size(path) : 0;
    // Read on a thread of its own: a read that waits on the FIFO is ended by a writer that
    // comes and goes, and counts as a failure.
    HostOptions options;
    std::vector<std::string> problems;
    auto read = std::async(std::launch::async, [&] { return run({}, options, problems); });
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << c.name << ": the read waits";
      ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
    }
    EXPECT_EQ(read.get().outcome, OptionsOutcome::run) << c.name;
    EXPECT_EQ(options.scale, 0) << c.name;
    ASSERT_EQ(problems.size(), 1u) << c.name;
    EXPECT_EQ(problems[0], path + ": " + c.says + "; the settings are not read") << c.name;

    options.scale = 4;
    options.given = {"scale"};
    const std::string link = kind == fs::file_type::symlink ? " (a link to /dev/zero)" : "";
    EXPECT_EQ(write_settings(path, options), path + link + ": " + c.says + "; it is left as it is")
        << c.name;
    EXPECT_EQ(fs::symlink_status(path).type(), kind) << c.name;
    if (kind == fs::file_type::regular) {
      EXPECT_EQ(fs::file_size(path), size) << c.name;
    }
  }
  // At the bound, the file is read.
  std::ofstream(path, std::ios::trunc) << "scale = 3\n"
                                       << std::string(MOST_SETTINGS_BYTES - 11, '#') << "\n";
  ASSERT_EQ(fs::file_size(path), MOST_SETTINGS_BYTES);
  HostOptions options;
  std::vector<std::string> problems;
  run({}, options, problems);
  EXPECT_TRUE(problems.empty()) << problems[0];
  EXPECT_EQ(options.scale, 3);
}

// The options of a command line, as a run with it has them.
HostOptions options_of(std::vector<const char*> words) {
  words.insert(words.begin(), "talmorix");
  HostOptions options;
  EXPECT_EQ(parse_options(static_cast<int>(words.size()), words.data(),
                          default_options("/game", Today), options)
                .outcome,
            OptionsOutcome::run);
  return options;
}

TEST(Settings, ASaveChangesTheLinesOfTheOptionsGivenAndKeepsEveryOther) {
  struct Case {
    const char* name;
    std::vector<const char*> words;
    const char* before;
    const char* after;
  };
  // A table read across, a case a few lines: kept as written.
  // clang-format off
  const Case cases[] = {
      {"nothing given", {"--headless", "--refresh", "60"},
       "scale = 3\n# mine\nfoo = bar\n", "scale = 3\n# mine\nfoo = bar\n"},
      {"indent and comment kept", {"--scale", "2"},
       "  scale = 3   # big\nkey-rate = 7\n", "  scale = 2   # big\nkey-rate = 7\n"},
      {"every line that sets it", {"--key-rate", "10"},
       "key-rate=7\nkey-rate = 40\r\n", "key-rate = 10\nkey-rate = 10\r\n"},
      {"the commented default", {"--scale", "5"},
       "# the size\n# scale =\r\nn = 40\n", "# the size\nscale = 5\r\nn = 40\n"},
      {"a line of its own", {"--mouse-scale", "0.5"},
       "foo = bar", "foo = bar\nmouse-scale = 0.5\n"},
      {"flags", {"--fullscreen", "--no-grab"},
       "fullscreen = no\ngrab = yes\n", "fullscreen = yes\ngrab = no\n"},
      {"n", {"60"}, "scale = 3\n", "scale = 3\nn = 60\n"},
      {"an n the file cannot name", {"500"}, "n = 60 # slow\n", "# n = # slow\n"},
      {"a bad line of another", {"--scale", "2"},
       "scale 4\nspeed = 9\nscale = 99\n", "scale 4\nspeed = 9\nscale = 2\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(updated_settings_text(c.before, options_of(c.words)), c.after) << c.name;
  }
}

// The real program, headless: a save over a full file changes the one line of the option
// given, byte for byte; a link is written through with its mode kept; with no place for the
// file the run ends with status 2 and says why.
TEST_F(SettingsFile, SaveSettingsOfTheRealProgram) {
  const std::string executable = TALMORIX_BINARY_DIR "/talmorix";
  if (!fs::exists(executable)) GTEST_SKIP() << "the talmorix executable is not built";
  std::ofstream(root / "q.script") << "quit\n";
  const std::string err = (root / "err").string();
  auto save = [&](std::vector<std::string> words,
                  const std::vector<std::pair<std::string, std::string>>& environment) {
    std::vector<std::string> argv{executable,          "--headless", "--data",
                                  TALMORIX_BINARY_DIR, "--script",   (root / "q.script").string(),
                                  "--save-settings"};
    argv.insert(argv.end(), words.begin(), words.end());
    return run_program(argv, environment, "/dev/null", err, 30);
  };
  const std::vector<std::pair<std::string, std::string>> config{{"XDG_CONFIG_HOME", root.string()}};
  const fs::path file = root / "talmorix" / "talmorix.conf";
  fs::create_directories(file.parent_path());

  HostOptions saved = default_options("/game", Today);
  saved.scale = 3;
  saved.fullscreen = true;
  saved.mouse_scale = 0.5;
  saved.game_arguments = {"60"};
  const std::string full = "# my own words\n" + settings_text(saved) +
                           "colour = blue   # a setting of later\n";
  std::ofstream(file) << full;
  const std::string rate = "key-rate = 6\n";
  ASSERT_NE(full.find(rate), std::string::npos);
  std::string expected = full;
  expected.replace(full.find(rate), rate.size(), "key-rate = 10\n");
  ASSERT_EQ(save({"--key-rate", "10"}, config), 3) << read_text_file(err);
  EXPECT_EQ(read_text_file(file.string()), expected);

  // The file a link of the player's dotfiles: the link stays, its file is written, mode kept.
  fs::create_directories(root / "dotfiles");
  fs::rename(file, root / "dotfiles" / "talmorix.conf");
  fs::permissions(root / "dotfiles" / "talmorix.conf",
                  fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("../dotfiles/talmorix.conf", file);
  ASSERT_EQ(save({"--key-rate", "12"}, config), 3) << read_text_file(err);
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_NE(read_text_file(file.string()).find("key-rate = 12\n"), std::string::npos);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "dotfiles"), fs::directory_iterator()),
            1);  // no new file left beside it
  // A link whose file is not there yet: the file is made where it points.
  fs::remove(root / "dotfiles" / "talmorix.conf");
  ASSERT_EQ(save({"--scale", "2"}, config), 3) << read_text_file(err);
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_NE(read_text_file((root / "dotfiles" / "talmorix.conf").string()).find("\nscale = 2\n"),
            std::string::npos);

  // No place for the file.
  EXPECT_EQ(save({}, {{"XDG_CONFIG_HOME", ""}, {"HOME", ""}}), 2);
  EXPECT_NE(read_text_file(err).find(
                "--save-settings: no place for the settings file (neither XDG_CONFIG_HOME nor "
                "HOME is set)"),
            std::string::npos)
      << read_text_file(err);
}

// Two saves at once, as two real processes, again and again: each ends well, the file holds
// both changes (the one setting both give, the value of one of them whole), and no new file
// of either is left beside it.
TEST_F(SettingsFile, TwoSavesAtOnceLoseNothing) {
  const std::string executable = TALMORIX_BINARY_DIR "/talmorix";
  if (!fs::exists(executable)) GTEST_SKIP() << "the talmorix executable is not built";
  std::ofstream(root / "q.script") << "quit\n";
  const fs::path file = root / "talmorix" / "talmorix.conf";
  fs::create_directories(file.parent_path());
  const std::vector<std::vector<std::string>> changes{
      {"--scale", "3", "--mouse-scale", "0.5", "--fullscreen"},
      {"--scale", "5", "--key-rate", "10", "40"}};
  for (int pair = 0; pair < 200; ++pair) {
    std::ofstream(file, std::ios::trunc) << settings_text(default_options("/game", Today));
    ChildProcess runs[2];
    for (int i = 0; i < 2; ++i) {
      std::vector<std::string> argv{executable,          "--headless", "--data",
                                    TALMORIX_BINARY_DIR, "--script",   (root / "q.script").string(),
                                    "--save-settings"};
      argv.insert(argv.end(), changes[i].begin(), changes[i].end());
      ASSERT_TRUE(runs[i].start(argv, {{"XDG_CONFIG_HOME", root.string()}}, "/dev/null",
                                (root / ("err" + std::to_string(i))).string()));
    }
    for (int i = 0; i < 2; ++i) {
      int status = -1;
      ASSERT_TRUE(runs[i].wait(30, status)) << "pair " << pair;
      EXPECT_EQ(status, 3) << "pair " << pair << ": "
                           << read_text_file((root / ("err" + std::to_string(i))).string());
    }
    HostOptions read = default_options("/game", Today);
    std::vector<std::string> problems;
    read_settings(read_text_file(file.string()), file.string(), read, problems);
    EXPECT_TRUE(problems.empty()) << "pair " << pair;
    EXPECT_TRUE(read.scale == 3 || read.scale == 5) << "pair " << pair << ": " << read.scale;
    EXPECT_DOUBLE_EQ(read.mouse_scale, 0.5) << "pair " << pair;
    EXPECT_TRUE(read.fullscreen) << "pair " << pair;
    EXPECT_EQ(read.key_rate, 10) << "pair " << pair;
    EXPECT_EQ(read.game_arguments, (std::vector<std::string>{"40"})) << "pair " << pair;
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              1)
        << "pair " << pair;
    if (HasFailure()) break;
  }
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
