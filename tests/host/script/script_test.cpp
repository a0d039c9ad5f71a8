/*
 * Feeds scripts to the parser, from strings and from files, and checks the commands that come back
 * or the message that refuses them. Good text fills a Script, whose commands() gives a list to
 * compare field by field. Bad text must leave the Script empty and an error that begins with the
 * line at fault, or with the path when it came through load_script(). The file tests write what
 * they need under the temporary directory and remove it afterwards.
 */
#include "host/script/script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/face/pc98.h"

namespace {

TEST(Script, ReadsEveryCommand) {
  Script script;
  std::string error;
  ASSERT_TRUE(parse_script("# a whole-line comment\n"
                           "wait 12\n"
                           "move -3 40   # trailing comment\n"
                           "down left\n"
                           "up right\n"
                           "click right\n"
                           "key ESC\n"
                           "key RETURN\n"
                           "key SPACE\n"
                           "key #\n"
                           "hold ESC\n"
                           "free ESC\n"
                           "type AB # C \n"
                           "stop\n"
                           "ctrl-c\n"
                           "shot title-1\n"
                           "\r\n"
                           "   \t\n"
                           "quit\r\n",
                           script, error))
      << error;
  const std::vector<ScriptCommand> c = script.commands();
  ASSERT_EQ(c.size(), 16u);
  EXPECT_EQ(c[0].op, ScriptOp::wait);
  EXPECT_EQ(c[0].count, 12);
  EXPECT_EQ(c[0].line, 2);
  EXPECT_EQ(c[1].op, ScriptOp::move);
  // One field serves both commands: the length of a wait and the DX of a move.
  EXPECT_EQ(c[1].count, -3);
  EXPECT_EQ(c[1].dy, 40);
  // down and up share one op and differ in the down flag, while click has an op of its own.
  EXPECT_EQ(c[2].op, ScriptOp::button);
  EXPECT_TRUE(c[2].left);
  EXPECT_TRUE(c[2].down);
  EXPECT_EQ(c[3].op, ScriptOp::button);
  EXPECT_FALSE(c[3].left);
  EXPECT_FALSE(c[3].down);
  EXPECT_EQ(c[4].op, ScriptOp::click);
  EXPECT_FALSE(c[4].left);
  EXPECT_EQ(c[5].character, CHAR_ESC);
  EXPECT_EQ(c[6].character, CHAR_RETURN);
  EXPECT_EQ(c[7].character, 32);
  EXPECT_EQ(c[8].op, ScriptOp::key);
  // After key, a # is the character to type and not the start of a comment.
  EXPECT_EQ(c[8].character, '#');
  EXPECT_EQ(c[9].op, ScriptOp::hold_esc);
  EXPECT_EQ(c[10].op, ScriptOp::free_esc);
  EXPECT_EQ(c[11].op, ScriptOp::type);
  // type takes the rest of its line, so the # and the last blank belong to the text.
  EXPECT_EQ(c[11].text, "AB # C ");
  EXPECT_EQ(c[12].op, ScriptOp::stop);
  EXPECT_EQ(c[13].op, ScriptOp::ctrl_c);
  EXPECT_EQ(c[14].op, ScriptOp::shot);
  EXPECT_EQ(c[14].text, "title-1");
  // This line ended in "\r\n"; with the "\r" left on, the word would not be known.
  EXPECT_EQ(c[15].op, ScriptOp::quit);
  EXPECT_EQ(c[15].line, 19);
}

TEST(Script, TypeKeepsTheTextAfterOneBlank) {
  Script script;
  std::string error;
  ASSERT_TRUE(parse_script("type  two spaces", script, error)) << error;
  EXPECT_EQ(script.commands().at(0).text, " two spaces");
}

struct BadLine {
  const char* text;
  const char* says;  // "line N: ..." with the line of the fault
};

class BadScript : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadScript, IsRefusedWithItsLineNumber) {
  Script script;
  std::string error;
  EXPECT_FALSE(parse_script(GetParam().text, script, error));
  // rfind() from position 0 can match at the start only, so this compares a prefix and the rest of
  // the message is free to change.
  EXPECT_EQ(error.rfind(GetParam().says, 0), 0u) << error;
  EXPECT_TRUE(script.empty());
}

// 4294967296 is one more than the longest wait, which the next test reads back. Names of keys are
// upper case. A shot name may have a dot inside, as "name.1" does, but may not begin with one.
INSTANTIATE_TEST_SUITE_P(
    Table, BadScript,
    ::testing::Values(BadLine{"jump", "line 1: unknown command 'jump'"},
                      BadLine{"wait 1\n# note\nwait", "line 3: too few arguments"},
                      BadLine{"wait -1", "line 1: wait N needs"},
                      BadLine{"wait 1.5", "line 1: wait N needs"},
                      BadLine{"wait 4294967296", "line 1: wait N needs"},
                      BadLine{"wait 1 2", "line 1: too many arguments"},
                      BadLine{"\n\nmove 1", "line 3: too few arguments"},
                      BadLine{"move 1 x", "line 1: move DX DY needs"},
                      BadLine{"down middle", "line 1: down takes left or right"},
                      BadLine{"click", "line 1: too few arguments"},
                      BadLine{"key", "line 1: too few arguments"},
                      BadLine{"key esc", "line 1: key takes ESC"},
                      BadLine{"key AB", "line 1: key takes ESC"},
                      BadLine{"hold RETURN", "line 1: hold takes only ESC"},
                      BadLine{"free", "line 1: too few arguments"},
                      BadLine{"type", "line 1: type needs the text"},
                      BadLine{"type caf\xc3\xa9", "line 1: type takes printable ASCII"},
                      BadLine{"stop now", "line 1: too many arguments"},
                      BadLine{"shot", "line 1: too few arguments"},
                      BadLine{"shot ../up", "line 1: shot NAME takes"},
                      BadLine{"shot .hidden", "line 1: shot NAME takes"},
                      BadLine{"quit 1", "line 1: too many arguments"}));

// Commands read back from the compact form as they were written, numbers at the ends of
// their ranges included; a recording's lines take fewer bytes held than in the file.
TEST(Script, IsHeldCompactlyAndReadsBackExactly) {
  const std::string text =
      "wait 4294967295\n"
      "move -1000000 1000000\n"
      "mouse 0,0 -1,1 127,-128 1000000,-1000000/LR -5,3/- 2,0/L 0,0/R\n"
      "\n\n\n# lines between\n"
      "key ~\n"
      "type  a b#c\n"
      "shot name.1\n"
      "up right\n"
      "wait 0\n";
  Script script;
  std::string error;
  ASSERT_TRUE(parse_script(text, script, error)) << error;
  const std::vector<ScriptCommand> c = script.commands();
  ASSERT_EQ(c.size(), 8u);
  // The same field holds 4294967295 here and -1000000 in the next command, a span no 32-bit type
  // covers.
  EXPECT_EQ(c[0].count, 4294967295);
  EXPECT_EQ(c[1].count, -1000000);
  EXPECT_EQ(c[1].dy, 1000000);
  // Writing the reports back as text lets one comparison cover the counts and the buttons,
  // including the difference between no button part and "/-".
  std::string reports;
  for (const MouseReport& report : c[2].reports) reports += mouse_report_text(report) + " ";
  EXPECT_EQ(reports, "0,0 -1,1 127,-128 1000000,-1000000/LR -5,3/- 2,0/L 0,0/R ");
  EXPECT_EQ(c[3].line, 8);
  EXPECT_EQ(c[3].character, '~');
  EXPECT_EQ(c[4].text, " a b#c");
  EXPECT_EQ(c[5].text, "name.1");
  EXPECT_FALSE(c[6].left);
  EXPECT_FALSE(c[6].down);
  EXPECT_EQ(c[7].op, ScriptOp::wait);
  EXPECT_EQ(c[7].count, 0);

  std::string recording;
  for (int i = 0; i < 1000; ++i) recording += "mouse 2,0 3,-1 2,0\nwait 1\n";
  // The script still holds the commands of the first text, which this parse must replace.
  ASSERT_TRUE(parse_script(recording, script, error));
  // Each pair of lines is 19 + 7 = 26 bytes, so the recording has 26000 and the script must take
  // fewer than 13000.
  EXPECT_LT(script.bytes() * 2, recording.size()) << script.bytes();
}

// A quoted word shows its control bytes escaped: a script cannot retitle the terminal or
// ring its bell through the message that refuses it.
TEST(Script, AQuotedWordShowsItsControlBytesEscaped) {
  Script script;
  std::string error;
  // The word ends at the blank, so "now" is not quoted.
  EXPECT_FALSE(parse_script("\x1b]0;owned\x07 now\n", script, error));
  EXPECT_EQ(error, "line 1: unknown command '\\x1B]0;owned\\x07'");
  // The backslash is doubled too; otherwise a word that spells out an escape would look the same
  // as the escaped byte.
  EXPECT_FALSE(parse_script("key \x9b\\\n", script, error));
  EXPECT_EQ(error,
            "line 1: key takes ESC, RETURN, SPACE or one printable character, not '\\x9B\\\\'");
}

// What cannot be a script file: a directory, a device that never ends, a file too large.
TEST(Script, ADirectoryAnEndlessDeviceAndAFileTooLargeAreRefused) {
  // The process id keeps test runs going on at the same time out of each other's files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("talmorix-script-files-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The stream is a temporary, closed at the end of this statement, so all 2000 bytes are in the
  // file before it is loaded.
  std::ofstream(dir / "big.script") << std::string(2000, '\n');
  struct Case {
    std::string path;
    size_t most;
    std::string error;
  };
  // /dev/zero has no line end, so the limit on one line stops it before the limit on the whole
  // script does.
  const Case cases[] = {
      {dir.string(), MOST_SCRIPT_BYTES, dir.string() + ": a directory, not a script"},
      {"/dev/zero", MOST_SCRIPT_BYTES, "/dev/zero: line 1 is longer than 1024 KB"},
      {(dir / "big.script").string(), 1000,
       (dir / "big.script").string() + ": the script is larger than 1000 bytes"},
  };
  for (const Case& c : cases) {
    Script script;
    std::string error;
    EXPECT_FALSE(load_script(c.path, script, error, c.most)) << c.path;
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(script.empty());
  }
  Script script;
  std::string error;
  // The same file loads under the default limit: a script of nothing but empty lines is no error.
  EXPECT_TRUE(load_script((dir / "big.script").string(), script, error)) << error;
  std::filesystem::remove_all(dir);
}

TEST(Script, LoadNamesTheFileInItsMessages) {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("talmorix-script-test-" + std::to_string(getpid()) + ".txt");
  {
    // The inner block closes the file, and so writes it out, before load_script() opens it.
    std::ofstream out(path);
    out << "wait 2\nwiat 3\n";
  }
  Script script;
  std::string error;
  EXPECT_FALSE(load_script(path.string(), script, error));
  // For a file, the path and a colon stand where parse_script() puts the word "line".
  EXPECT_EQ(error, path.string() + ":2: unknown command 'wiat'");
  std::filesystem::remove(path);

  // The file has just been removed, so the same path now gives the system's own reason.
  EXPECT_FALSE(load_script(path.string(), script, error));
  EXPECT_EQ(error, path.string() + ": cannot read the script: No such file or directory");
}

}  // namespace
