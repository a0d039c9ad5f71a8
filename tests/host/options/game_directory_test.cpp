// Where the host finds the game's files and where the game's written files go.
#include "host/options/game_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "flow/program.h"
#include "host/desktop/host_main.h"
#include "host/options/options.h"
#include "platform/face/dos.h"
#include "platform/machine.h"

namespace fs = std::filesystem;

namespace {

// Each test works in a directory of its own under the system's temporary one. Two random numbers
// in its name keep test processes that run at the same time out of each other's files. Whatever a
// test leaves there goes in TearDown.
class GameDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    root = fs::temp_directory_path() /
           ("talmorix-gamedir-" + std::to_string(seed()) + std::to_string(seed()));
    fs::create_directories(root);
  }
  void TearDown() override {
    // setenv changes the whole process, so a value left set would steer the next test that runs
    // the host. Unsetting a variable that was never set does no harm.
    unsetenv("TALMORIX_SCORES");
    std::error_code ignored;
    // With an error_code, remove_all reports a failure there instead of throwing, so a directory
    // that cannot be removed does not fail the test.
    fs::remove_all(root, ignored);
  }
  // Makes the parent directories first, because an ofstream creates only the file. Binary mode
  // keeps the "\r\n" of the score files as given; a file that is already there is replaced.
  void touch(const fs::path& path, const std::string& bytes = "") {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  fs::path root;
};

// The order asked for: the executable's directory if the font is in it, then share/talmorix, then
// share/games/talmorix, each only with the font in it. When none has it the answer is the
// executable's directory again, so a share directory holding only TALMORIX.PRF still gives "bin".
TEST_F(GameDirectory, TheExecutablesOwnWhenItHoldsTheFontElseTheInstalledOrPackagedShare) {
  struct Case {
    const char* name;
    std::vector<const char*> files;  // under root; the executable lives in root/bin
    const char* chosen;              // relative to root
  };
  const Case cases[] = {
      {"build tree", {"bin/TALMORIX.FNT"}, "bin"},
      {"any case of letters", {"bin/talmorix.fnt"}, "bin"},
      {"installed", {"share/talmorix/TALMORIX.FNT"}, "share/talmorix"},
      {"both", {"bin/TALMORIX.FNT", "share/talmorix/TALMORIX.FNT"}, "bin"},
      {"share without the font", {"share/talmorix/TALMORIX.PRF", "bin/x"}, "bin"},
      {"packaged", {"share/games/talmorix/TALMORIX.FNT"}, "share/games/talmorix"},
      {"installed beside packaged",
       {"share/talmorix/TALMORIX.FNT", "share/games/talmorix/TALMORIX.FNT"},
       "share/talmorix"},
      {"packaged without the font", {"share/games/talmorix/TALMORIX.C64", "bin/x"}, "bin"},
      {"neither", {"bin/x"}, "bin"},
  };
  for (const Case& c : cases) {
    // A font left from the case before would decide this one. The root goes too; touch and the
    // line below make it again.
    fs::remove_all(root);
    for (const char* file : c.files) touch(root / file);
    // Cases such as "installed" list nothing under bin, yet the executable's directory must exist
    // in them as well.
    fs::create_directories(root / "bin");
    // Paths compare part by part, so "bin/../share/talmorix" would not equal "share/talmorix": the
    // answer has to come without "..".
    EXPECT_EQ(fs::path(default_game_directory((root / "bin").string())),
              (root / c.chosen).lexically_normal())
        << c.name;
  }
}

// TALMORIX_SCORES wins when it is not empty, even over a writable game directory. Next comes the
// game directory itself, told by "". Only when that cannot be written do XDG_DATA_HOME, if it is
// an absolute path, and then HOME count; with neither the answer is "" again.
TEST(ScoreDirectory, TheGameDirectoryUnlessItCannotBeWrittenOrTheUserSays) {
  struct Case {
    const char* name;
    bool writable;
    std::map<std::string, std::string> environment;
    const char* chosen;
  };
  const Case cases[] = {
      {"writable", true, {{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, ""},
      {"XDG_DATA_HOME", false, {{"XDG_DATA_HOME", "/x/d"}, {"HOME", "/h"}}, "/x/d/talmorix"},
      {"HOME", false, {{"HOME", "/h"}}, "/h/.local/share/talmorix"},
      {"empty XDG_DATA_HOME", false, {{"XDG_DATA_HOME", ""}, {"HOME", "/h"}},
       "/h/.local/share/talmorix"},
      {"relative XDG_DATA_HOME", false, {{"XDG_DATA_HOME", "d"}, {"HOME", "/h"}},
       "/h/.local/share/talmorix"},
      {"nowhere", false, {}, ""},
      {"TALMORIX_SCORES, writable", true, {{"TALMORIX_SCORES", "/s"}}, "/s"},
      {"TALMORIX_SCORES first", false, {{"TALMORIX_SCORES", "/s"}, {"XDG_DATA_HOME", "/x"}},
       "/s"},
      {"empty TALMORIX_SCORES", true, {{"TALMORIX_SCORES", ""}}, ""},
  };
  for (const Case& c : cases) {
    // Answers as getenv does: nullptr for a variable that is not set, "" for one set to nothing,
    // so the table can tell the two apart. The pointer is into the case's own map, which outlives
    // the call.
    Environment environment = [&c](const char* name) -> const char* {
      auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(score_directory(c.writable, environment), c.chosen) << c.name;
  }
}

// The window's kept runs go to runs/ of the player's data directory, wherever the score
// files go.
TEST(RunsDirectory, RunsOfThePlayersDataDirectory) {
  // TALMORIX_SCORES has no say here: with it and HOME set, the runs still go below HOME. With no
  // variable at all the answer is "", not a bare "/runs".
  const struct {
    std::map<std::string, std::string> environment;
    const char* chosen;
  } Cases[] = {
      {{{"XDG_DATA_HOME", "/x/d"}, {"HOME", "/h"}}, "/x/d/talmorix/runs"},
      {{{"XDG_DATA_HOME", "d"}, {"HOME", "/h"}}, "/h/.local/share/talmorix/runs"},
      {{{"HOME", "/h"}, {"TALMORIX_SCORES", "/s"}}, "/h/.local/share/talmorix/runs"},
      {{}, ""},
  };
  for (const auto& c : Cases) {
    Environment environment = [&c](const char* name) -> const char* {
      auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(runs_directory(environment), c.chosen);
  }
}

// The directory is made with its missing parents: neither a nor a/b exists before the call.
TEST_F(GameDirectory, TheScoreDirectoryIsMadeOrTheProblemSaid) {
  std::string scores = (root / "a" / "b" / "talmorix").string();
  // Holds scores by reference, so the new value given to it further down is what the second call
  // finds in TALMORIX_SCORES.
  Environment environment = [&scores](const char* name) -> const char* {
    return std::string(name) == "TALMORIX_SCORES" ? scores.c_str() : nullptr;
  };
  EXPECT_EQ(score_overlay_for(root.string(), environment), scores);
  EXPECT_TRUE(fs::is_directory(scores));

  touch(root / "file");
  scores = (root / "file" / "talmorix").string();  // below a plain file: cannot be made
  testing::internal::CaptureStderr();
  // Still the drive's overlay, so that the game directory takes no file in its place.
  EXPECT_EQ(score_overlay_for(root.string(), environment), scores);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("score files"), std::string::npos);
}

// A path that does not exist gives plain false; the first check shows that the answer is not false
// for every directory.
TEST_F(GameDirectory, AMissingDirectoryCannotBeWritten) {
  EXPECT_TRUE(directory_writable(root.string()));
  EXPECT_FALSE(directory_writable((root / "missing").string()));
}

// Takes the place of the game's main function in host_main, whose result is then this one's. Each
// step that can fail has its own number: 10 opening to write, 11 closing, 12 opening to read, 13
// other text than was written. A failed run thus says how far it came.
int write_a_score(int, char**) {
  DosFile* file = dos_fopen("A:\\COURSE.SCR", "w");
  if (file == nullptr) return 10;
  dos_fputs("new\n", file);
  if (dos_fclose(file) != 0) return 11;
  file = dos_fopen("A:\\COURSE.SCR", "r");  // read back from where it went
  if (file == nullptr) return 12;
  // Zeroed, so that a read that yields nothing compares as an empty string and gives 13.
  char line[16] = {};
  dos_fgets(line, sizeof line, file);
  dos_fclose(file);
  return std::string(line) == "new\n" ? 0 : 13;
}

TEST_F(GameDirectory, AWholeRunWritesIntoTheScoreDirectory) {
  // The game directory already holds a score file of the same name, so a write that went there
  // would show as a change of "old".
  touch(root / "data" / "COURSE.SCR", "old\r\n");
  // host_main takes no environment as an argument, so the variable is set in the process itself.
  // The final 1 replaces a value the test was started with.
  setenv("TALMORIX_SCORES", (root / "scores").string().c_str(), 1);
  std::vector<std::string> words{"talmorix", "--headless", "--data", (root / "data").string()};
  // The pointers lead into the strings of words, so words must not change once this is filled. The
  // null at the end follows the convention of main and is not counted: 4 words are passed as 4.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  EXPECT_EQ(host_main(int(words.size()), argv.data(), write_a_score), 0);
  // Read straight from the disk in binary, not through the DOS calls, so that the line end is
  // compared byte for byte.
  std::ifstream kept(root / "data" / "COURSE.SCR", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old\r\n");
  EXPECT_TRUE(fs::exists(root / "scores" / "COURSE.SCR"));
}

// The variable names a directory below a plain file, which cannot be made. The write must then
// fail instead of falling back to the game directory.
TEST_F(GameDirectory, AScoreDirectoryThatCannotBeMadeTakesNoFileAndSparesTheGameDirectory) {
  touch(root / "data" / "COURSE.SCR", "old\r\n");
  touch(root / "file");
  setenv("TALMORIX_SCORES", (root / "file" / "talmorix").string().c_str(), 1);
  std::vector<std::string> words{"talmorix", "--headless", "--data", (root / "data").string()};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStderr();
  // 10 is write_a_score's number for a file that could not be opened for writing.
  EXPECT_EQ(host_main(int(words.size()), argv.data(), write_a_score), 10);  // refused
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no score is saved"), std::string::npos);
  std::ifstream kept(root / "data" / "COURSE.SCR", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old\r\n");
  // One entry, the old score file: nothing was put beside it under another name either.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "data"), fs::directory_iterator()), 1);
}

// The real game, started on a game directory that lacks a file it starts with: the game's own
// message stays as it is (standard output), and the host's line names the file, where it
// looked and --data DIR. A file that is there but damaged gets no line: the game's message
// says all there is.
TEST_F(GameDirectory, AMissingStartUpFileIsNamedWithWhereTheHostLooked) {
  const std::string built = TALMORIX_BINARY_DIR;
  struct Case {
    const char* name;
    std::vector<const char*> files;  // copied from the build into root/data
    // Without the option the outcome depends on the real surroundings of the test's executable:
    // the case holds only while no font lies beside it or in the two share directories.
    bool with_data_option;           // else the test's own directory is searched
    std::vector<std::string> said;   // pieces of the line; none: no line at all
    const char* font = nullptr;      // the bytes of a TALMORIX.FNT of its own
  };
  // The expected message is built from the directory the host itself starts from. With /b/t it
  // names /b/t, /b/share/talmorix and /b/share/games/talmorix, in the order they are searched.
  const std::string searched = executable_directory();
  // A case a few lines: kept as written.
  // clang-format off
  const Case cases[] = {
      {"empty --data", {}, true,
       {"talmorix: no TALMORIX.FNT in " + (root / "data").string() +
        " (the directory --data names); name the directory that holds the game's files with "
        "--data DIR\n"}},
      {"no pictures", {"TALMORIX.FNT"}, true, {"no TALMORIX.C64 in "}},
      {"a copied executable", {}, false,
       {"talmorix: no TALMORIX.FNT in " + searched + ", " +
        (fs::path(searched) / "../share/talmorix").lexically_normal().string() + " or " +
        (fs::path(searched) / "../share/games/talmorix").lexically_normal().string() +
        "; name the directory that holds the game's files with --data DIR\n"}},
      {"a damaged font", {"TALMORIX.C64"}, true, {}, "BFNT"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A file copied for the case before would hide the one that is missing now.
    fs::remove_all(root / "data");
    fs::create_directories(root / "data");
    for (const char* file : c.files) fs::copy_file(built + "/" + file, root / "data" / file);
    if (c.font != nullptr) touch(root / "data" / "TALMORIX.FNT", c.font);
    std::vector<std::string> words{"talmorix", "--headless"};
    if (c.with_data_option) words.insert(words.end(), {"--data", (root / "data").string()});
    // Filled only after the last word is in: adding words may move the strings and leave earlier
    // pointers dangling.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(host_main(int(words.size()), argv.data(), talmorix_main), 1) << c.name;
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // The three bytes are this letter in UTF-8. Every case looks for it, so the game's message
    // must reach standard output whether or not the host adds its line.
    EXPECT_NE(out.find("\xE3\x83\x95"), std::string::npos) << c.name << ": " << out;  // "フ"
    for (const std::string& piece : c.said) {
      EXPECT_NE(err.find(piece), std::string::npos) << c.name << ": " << err;
    }
    // With no pieces the loop above checks nothing, so the absence of the host's line needs a
    // check of its own.
    if (c.said.empty()) {
      EXPECT_EQ(err.find("--data DIR"), std::string::npos) << c.name << ": " << err;
    }
  }
}

}  // namespace
