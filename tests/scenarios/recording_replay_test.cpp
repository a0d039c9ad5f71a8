// Whatever --record writes replays: the binary records runs of extreme input (moves far past
// what the interface keeps, many of them on one retrace, reports as large as a report holds,
// game arguments with line breaks, quotes, backslashes and control bytes), and the command
// line the recording's heading names, run by a shell as a player would paste it, plays it
// again to the same status, output, shots and files, and records the same script.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "scenarios/game_run.h"
#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

struct Extreme {
  const char* name;
  std::string script;
  std::vector<std::string> game_arguments;  // after `--`
};

std::string repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

// START, the first course, then a race steered by `steer`, and a shot of where it ended.
std::string race_steered(const std::string& steer) {
  return "wait 60\nclick left\nwait 120\nclick left\nwait 200\n" + steer + "wait 300\nshot late\n" +
         "wait 1800\nshot end\n";
}

const Extreme Extremes[] = {
    {"two_million_counts_on_one_retrace",
     "wait 40\nmove 0 1000000\nmove 0 1000000\nwait 20\nshot title\n",
     {}},
    {"three_thousand_moves_on_one_retrace",
     "wait 40\n" + repeated("move 0 1000000\n", 3000) + "wait 20\nshot title\n",
     {}},
    {"moves_both_ways_on_one_retrace",
     "wait 40\n" + repeated("move 1000000 -1000000\nmove -999999 1000000\n", 500) +
         "wait 20\nshot title\n",
     {}},
    {"reports_as_large_as_they_hold",
     "wait 40\nmouse 2147483647,-2147483647 -2147483647,2147483647 0,5/L 3,-2000000/-\n"
     "wait 20\nshot title\n",
     {}},
    {"a_race_turned_far_past_the_interface",
     race_steered("move 1000000 0\nmove 1000000 0\nwait 100\n" + repeated("move -1000000 0\n", 40) +
                  "wait 50\n"),
     {}},
    {"an_argument_with_line_breaks", "wait 40\nshot title\n", {"30\nshot ../../x\nquit"}},
    {"arguments_with_quotes_and_backslashes",
     "wait 40\nshot title\n",
     {"it's", "\"quoted\"", "back\\slash\\", "", "a b", "$HOME", "`date`", "-x", "--"}},
    {"arguments_with_control_bytes",
     "wait 40\nshot title\n",
     {"\x1b[2J\r", "\t", std::string("\x01\x7f\xc3\xa9\xff"), "'\n\\'"}},
    {"a_plain_divisor", race_steered("move 60 0\nwait 20\n"), {"30"}},
};

// Every file under `dir` by its path there, with its bytes.
std::map<std::string, std::string> files_under(const fs::path& dir) {
  std::map<std::string, std::string> files;
  if (!fs::exists(dir)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) files[fs::relative(entry, dir).string()] = read_file(entry);
  }
  return files;
}

// The heading's command line of the replay, the file put in for FILE.
std::string replay_command(const std::string& recording, const fs::path& file) {
  const std::string start = "#   talmorix ";
  const size_t at = recording.find(start);
  if (at == std::string::npos) return "";
  std::string command = recording.substr(at + start.size());
  command = command.substr(0, command.find('\n'));
  const size_t name = command.find(" FILE ");
  if (name == std::string::npos) return "";
  return command.replace(name, 6, " '" + file.string() + "' ");
}

class RecordingReplay : public ::testing::TestWithParam<Extreme> {};

TEST_P(RecordingReplay, ThePastedCommandPlaysItToTheSameEnd) {
  const Extreme& extreme = GetParam();
  const fs::path root = fresh_directory(std::string("replay-") + extreme.name);
  const std::string talmorix = (build_directory() / "talmorix").string();
  write_file(root / "input.script", extreme.script);
  struct Run {
    int status = -1;
    std::map<std::string, std::string> shots, game;
    std::string out, recording;
  } runs[2];
  for (int replay = 0; replay < 2; ++replay) {
    const fs::path dir = root / (replay ? "replay" : "run");
    fs::create_directories(dir / "game");
    copy_game_data(dir / "game");
    const std::string shots = (dir / "shots").string(), game = (dir / "game").string();
    const std::string recording = (dir / "recording.script").string();
    if (replay == 0) {
      std::vector<std::string> argv{talmorix,     "--headless", "--data",
                                    game,         "--script",   (root / "input.script").string(),
                                    "--shots",    shots,        "--date",
                                    "2026-12-24", "--record",   recording};
      if (!extreme.game_arguments.empty()) argv.push_back("--");
      argv.insert(argv.end(), extreme.game_arguments.begin(), extreme.game_arguments.end());
      runs[0].status = run_program(argv, {{"TALMORIX_SCORES", ""}}, (dir / "out").string(),
                                   (dir / "err").string(), 120);
    } else {
      const std::string command = replay_command(runs[0].recording,
                                                 root / "run" / "recording.script");
      ASSERT_NE(command, "") << runs[0].recording;
      runs[1].status =
          run_program({"bash", "-c",
                       "exec \"$0\" --data \"$1\" --shots \"$2\" --record \"$3\" " + command,
                       talmorix, game, shots, recording},
                      {{"TALMORIX_SCORES", ""}}, (dir / "out").string(), (dir / "err").string(),
                      120);
    }
    runs[replay].shots = files_under(shots);
    runs[replay].game = files_under(game);
    runs[replay].out = read_file(dir / "out");
    runs[replay].recording = read_file(recording);
  }
  EXPECT_NE(runs[0].status, -1);
  EXPECT_EQ(runs[1].status, runs[0].status) << read_file(root / "replay" / "err");
  EXPECT_FALSE(runs[0].shots.empty());
  EXPECT_TRUE(runs[1].shots == runs[0].shots) << "the replay's shots differ";
  EXPECT_TRUE(runs[1].game == runs[0].game) << "the replay's game directory differs";
  EXPECT_EQ(runs[1].out, runs[0].out);
  EXPECT_EQ(runs[1].recording, runs[0].recording);
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Extreme, RecordingReplay, ::testing::ValuesIn(Extremes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
