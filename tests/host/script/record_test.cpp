// The recording of a run's input: what each change of the input state becomes in the script,
// and that a recorded script, played again, gives the machine the same input retrace by
// retrace.
#include "host/script/record.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/desktop/host_main.h"
#include "host/input/key_codes.h"
#include "host/script/script.h"
#include "host/script/script_player.h"
#include "support/machine_fixture.h"

namespace {

void set_bit(InputState& state, uint8_t code) {
  state.matrix[(code >> 3) & 15] = uint8_t(state.matrix[(code >> 3) & 15] | (1u << (code & 7)));
}

void type_into(InputState& state, const std::string& characters) {
  for (char c : characters) {
    state.buffer[(state.head + state.count) % 16] = uint8_t(c);
    ++state.count;
  }
}

struct NoteCase {
  const char* name;
  void (*before)(InputState&);
  void (*after)(InputState&);
  const char* script;
};

void nothing(InputState&) {}

const NoteCase NoteCases[] = {
    // Counts given at a retrace go with the next tick's report (RecordTicks).
    {"mouse_counts_wait_for_the_tick", nothing,
     [](InputState& s) { s.pending_x = 7, s.pending_y = -300; }, ""},
    {"both_buttons_down", nothing, [](InputState& s) { s.left = s.right = true; },
     "down left\ndown right\n"},
    {"right_button_up", [](InputState& s) { s.left = s.right = true; },
     [](InputState& s) { s.left = true; }, "up right\n"},
    {"characters_without_keys", nothing, [](InputState& s) { type_into(s, "a #b "); },
     "type a #b \n"},
    {"key_struck_with_its_character", nothing,
     [](InputState& s) {
       type_into(s, "q");
       set_bit(s, 0x10);
     },
     "key q\n"},
    {"capital_struck_with_shift", nothing,
     [](InputState& s) {
       type_into(s, "Q");
       set_bit(s, 0x10);
       set_bit(s, KEY_SHIFT);
     },
     "key Q\n"},
    {"capital_without_shift_is_typed", nothing,
     [](InputState& s) {
       type_into(s, "Qx");
       set_bit(s, 0x10);
     },
     "type Qx\n"},
    {"strike_between_typed_runs", nothing,
     [](InputState& s) {
       type_into(s, "ab c");
       set_bit(s, KEY_SPACE);
     },
     "type ab\nkey SPACE\ntype c\n"},
    {"escape_pressed", nothing,
     [](InputState& s) {
       type_into(s, "\x1b");
       set_bit(s, KEY_ESC);
     },
     "hold ESC\n"},
    {"escape_repeating_while_held", [](InputState& s) { set_bit(s, KEY_ESC); },
     [](InputState& s) {
       set_bit(s, KEY_ESC);
       type_into(s, "\x1b\x1b");
     },
     "hold ESC\nhold ESC\n"},
    {"escape_let_go", [](InputState& s) { set_bit(s, KEY_ESC); }, nothing, "free ESC\n"},
    {"escape_character_alone", nothing, [](InputState& s) { type_into(s, "\x1b"); },
     "hold ESC\nfree ESC\n"},
    {"escape_into_a_full_buffer", [](InputState& s) { type_into(s, "0123456789abcdef"); },
     [](InputState& s) {
       type_into(s, "0123456789abcdef");
       set_bit(s, KEY_ESC);
     },
     "hold ESC\n"},
    {"return_with_its_key", nothing,
     [](InputState& s) {
       type_into(s, "\r");
       set_bit(s, KEY_RETURN);
     },
     "key RETURN\n"},
    {"return_alone", nothing, [](InputState& s) { type_into(s, "\r"); }, "key RETURN\n"},
    {"backspace_becomes_a_blank_struck", nothing, [](InputState& s) { type_into(s, "\b"); },
     "key SPACE  # in place of character 08h\n"},
    {"other_matrix_keys_left_out", nothing, [](InputState& s) { set_bit(s, 0x1D); }, ""},
    {"characters_after_the_ring_wraps",
     [](InputState& s) {
       s.head = 14;
       type_into(s, "xy");
     },
     [](InputState& s) {
       s.head = 14;
       type_into(s, "xyzw");
     },
     "type zw\n"},
};

class NoteTest : public ::testing::TestWithParam<NoteCase> {};

TEST_P(NoteTest, WritesTheChangeAsCommands) {
  InputState before, after;
  GetParam().before(before);
  GetParam().after(after);
  InputScriptWriter writer;
  writer.note(0, before, after);
  EXPECT_EQ(writer.take(), GetParam().script);
}

INSTANTIATE_TEST_SUITE_P(Record, NoteTest, ::testing::ValuesIn(NoteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordWaits, CountRetracesFromTheLastCommandAndEndTheRunAsItEnded) {
  InputState up, down;
  down.left = true;
  struct Case {
    int status;
    const char* ending;
  };
  const Case cases[] = {
      {MACHINE_OFF, "wait 100\nquit\n"},
      {0, "wait 101\n# the program ended after 112 retraces with status 0\n"},
  };
  for (const Case& c : cases) {
    InputScriptWriter writer;
    writer.note(0, up, up);  // nothing changed: nothing written, no wait either
    writer.note(3, up, down);
    writer.note(3, down, down);
    writer.note(12, down, up);
    writer.finish(112, c.status);
    EXPECT_EQ(writer.take(), std::string("wait 3\ndown left\nwait 9\nup left\n") + c.ending)
        << c.status;
  }
}

// What the writer writes the reader takes, at the ends of its range: a pause longer than one
// `wait` holds, and a tick's counts past any one report's (the machine keeps far less).
TEST(RecordWaits, AndReportsPastWhatOneLineHoldsReadBack) {
  // From one end of what the interface keeps pending to the other, at a retrace and again
  // at the tick after it (the program took the counts back between).
  InputState low, high;
  low.pending_x = high.pending_y = -(1 << 24);
  high.pending_x = low.pending_y = 1 << 24;
  InputScriptWriter writer;
  writer.note(1, low, high);
  writer.note_tick(1, low, high);
  const uint64_t end = 3 * MOST_WAIT_RETRACES + 5;
  writer.finish(end, MACHINE_OFF);
  const std::string text = writer.take();
  Script script;
  std::string error;
  ASSERT_TRUE(parse_script(text, script, error)) << error << "\n" << text;
  uint64_t waited = 0;
  std::vector<MouseReport> reports;
  for (const ScriptCommand& command : script.commands()) {
    if (command.op == ScriptOp::wait) waited += static_cast<uint64_t>(command.count);
    reports.insert(reports.end(), command.reports.begin(), command.reports.end());
  }
  EXPECT_EQ(waited, end);
  ASSERT_EQ(reports.size(), 1u) << text;
  EXPECT_EQ(reports[0].dx, 1 << 26);
  EXPECT_EQ(reports[0].dy, -(1 << 26));
}

// What each tick of the mouse clock is given, one `mouse` line for the ticks after one
// retrace; a still interval costs nothing.
TEST(RecordTicks, EachTicksReportInOneLineAfterItsRetrace) {
  InputState still, moved;
  moved.pending_x = 3;
  InputState pressed = moved;
  pressed.left = true;
  InputScriptWriter writer;
  writer.note_tick(0, still, moved);   // +3
  writer.note_tick(0, still, still);   // nothing
  writer.note_tick(0, moved, pressed); // the left button
  writer.note_tick(1, still, still);   // a still interval
  writer.note_tick(1, still, still);
  writer.note_tick(2, still, still);
  writer.note_tick(2, still, moved);
  writer.note_tick(2, still, still);   // still ticks at the end are left out
  InputState given;
  given.pending_y = -5;
  writer.note(3, still, given);        // counts given at a retrace: the next tick's
  writer.note_tick(3, still, still);
  writer.note_tick(3, pressed, moved);
  writer.finish(4, MACHINE_OFF);
  EXPECT_EQ(writer.take(),
            "mouse 3,0 0,0 0,0/L\n"
            "wait 2\nmouse 0,0 3,0\n"
            "wait 1\nmouse 0,-5 0,0/-\n"
            "wait 1\nquit\n");
}

// The input state at every retrace and tick, taken after the hooks of that moment.
class StateLog : public HostHooks {
 public:
  explicit StateLog(HostHooks* inner) : inner_(inner) {}
  void on_retrace(uint64_t k) override {
    inner_->on_retrace(k);
    states.push_back(InputState::of_machine());
  }
  void on_mouse_tick(uint64_t j) override {
    inner_->on_mouse_tick(j);
    states.push_back(InputState::of_machine());
  }
  std::vector<InputState> states;

 private:
  HostHooks* inner_;
};

// Plays `text` on a machine without a program for `seconds`, recorded into the file
// `recording`. Returns the input state at every retrace and tick.
std::vector<InputState> play(const std::string& text, double seconds, const std::string& recording,
                             std::string* failure = nullptr) {
  machine_reset(quiet_config());
  Script script;
  std::string error;
  EXPECT_TRUE(parse_script(text, script, error)) << error;
  ScriptPlayer player(std::move(script), nullptr, false);
  RecordingHooks recorder;
  HostOptions options;
  options.record = recording;
  HostHooks* active = nullptr;
  EXPECT_TRUE(hooks_for_run(options, &player, recorder, active));
  EXPECT_EQ(active, &recorder);
  StateLog log(active);
  machine_set_hooks(&log);
  recorder.watch([&] { player.power_on(); });
  machine_advance(seconds);
  machine_set_hooks(nullptr);
  std::string problem;
  bool whole = recorder.finish(MACHINE_OFF, problem);
  if (failure != nullptr) {
    *failure = problem;
  } else {
    EXPECT_TRUE(whole) << problem;
  }
  return log.states;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Of the key matrix only ESC is kept: it is the one key the game senses there.
bool same_input(const InputState& a, const InputState& b) {
  return a.pending_x == b.pending_x && a.pending_y == b.pending_y && a.left == b.left &&
         a.right == b.right && a.count == b.count && a.head == b.head && a.stops == b.stops &&
         a.breaks == b.breaks &&
         std::equal(a.buffer, a.buffer + 16, b.buffer) &&
         (a.matrix[0] & 1) == (b.matrix[0] & 1);
}

TEST(RecordReplay, GivesTheMachineTheSameInputAtEveryRetraceAndTick) {
  // Every command a script has that reaches the input, some at power-on, some at the same
  // retrace, a key struck twice in a row, a click cut short by a later press, moves spread
  // over several retraces and reports with buttons.
  const std::string script =
      "move 3 4\nclick left\nwait 2\nkey a\nwait 1\nkey a\nkey B\nwait 3\nhold ESC\n"
      "wait 2\nfree ESC\nkey ESC\nwait 1\nkey ESC\nwait 5\nclick right\nwait 2\ndown right\n"
      "type x y\nmove -200 90\nwait 7\nup right\nkey RETURN\nkey SPACE\nwait 3\nkey #\n"
      "move 17 0\nwait 9\nmouse 1,1 0,0/R 5,0 0,0/-\nwait 1\nstop\nctrl-c\nwait 20\n";
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("talmorix-record-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string first = (dir / "first.script").string(), again = (dir / "again.script").string();

  std::vector<InputState> played = play(script, 1.0, first);
  std::string taken = file_text(first);
  std::vector<InputState> replayed = play(taken, 1.0, again);

  ASSERT_EQ(played.size(), replayed.size());
  ASSERT_GT(played.size(), 50u);
  for (size_t k = 0; k < played.size(); ++k) {
    EXPECT_TRUE(same_input(played[k], replayed[k])) << "moment " << k;
  }
  EXPECT_EQ(file_text(again), taken);
  std::filesystem::remove_all(dir);
}

TEST(RecordFile, CannotBeMadeInAMissingDirectory) {
  machine_reset(quiet_config());
  HostOptions options;
  options.record = "/nonexistent-talmorix-directory/run.script";
  RecordingHooks recorder(nullptr);
  HostHooks* active = nullptr;
  EXPECT_FALSE(hooks_for_run(options, nullptr, recorder, active));
  EXPECT_EQ(active, nullptr);
}

// A recording that cannot be written whole is said, whether its first line already fails
// (a full disk) or a later one (here the file size limit, which makes a write past it fail
// as a disk that fills up meanwhile would): --record was asked for and did not work.
TEST(RecordFile, AWriteThatFailsIsReportedWithTheReason) {
  machine_reset(quiet_config());
  HostOptions options;
  options.record = "/dev/full";
  testing::internal::CaptureStderr();
  RecordingHooks full(nullptr);
  HostHooks* active = nullptr;
  EXPECT_FALSE(hooks_for_run(options, nullptr, full, active));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "talmorix: --record: cannot write '/dev/full': No space left on device\n");

  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("talmorix-record-limit-" + std::to_string(getpid()) + ".script");
  struct rlimit before {};
  getrlimit(RLIMIT_FSIZE, &before);
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  const std::string input = "move 1 0\nwait 1\nmove -1 0\nwait 1\n" + std::string(200, '\n') +
                            "key A\nwait 50\nkey B\nwait 50\nkey C\nwait 50\nkey D\nwait 50\n" +
                            "key E\nwait 50\n";
  std::string problem;
  play(input, 5, path.string(), &problem);
  ASSERT_EQ(problem, "");
  const std::string whole = file_text(path.string());
  struct rlimit limit = before;
  limit.rlim_cur = whole.find("\nwait") + 20;  // the heading and a line or two
  setrlimit(RLIMIT_FSIZE, &limit);
  play(input, 5, path.string(), &problem);
  setrlimit(RLIMIT_FSIZE, &before);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(problem,
            "--record: the recording in '" + path.string() + "' is not whole: File too large");
  std::filesystem::remove(path);
}

#ifdef TALMORIX_HAVE_SDL
int idle_forever(int, char**) {
  for (;;) cpu_idle();
}

// The commands of a recording, without its heading.
std::string commands_of(const std::string& recording) {
  std::istringstream lines(recording);
  std::string commands;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '#') commands += line + "\n";
  }
  return commands;
}

TEST(RecordWindow, AWindowRunRecordsAsAHeadlessRunOfTheSameInput) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("talmorix-record-window-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "input.script")
      << "wait 2\nmove 9 -4\nclick left\nwait 3\nkey x\nhold ESC\nwait 2\nfree ESC\n"
         "down right\nwait 4\nup right\nwait 3\nquit\n";
  std::string recordings[2];
  for (int headless = 0; headless < 2; ++headless) {
    std::string recording = (dir / ("run" + std::to_string(headless) + ".script")).string();
    std::vector<std::string> words{"talmorix", "--data", dir.string(), "--script",
                                   (dir / "input.script").string(), "--record", recording};
    if (headless) words.push_back("--headless");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    EXPECT_EQ(host_main(int(argv.size()), argv.data(), idle_forever), MACHINE_OFF);
    recordings[headless] = commands_of(file_text(recording));
  }
  EXPECT_EQ(recordings[0], recordings[1]);
  // The click is the next command of the move, on the same retrace: its counts go to the
  // next tick.
  EXPECT_EQ(recordings[1],
            "wait 2\ndown left\nmouse 9,-4\nwait 3\nkey x\nhold ESC\nwait 1\nup left\n"
            "wait 1\ndown right\nfree ESC\nwait 4\nup right\nwait 3\nquit\n");
  std::filesystem::remove_all(dir);
}
#endif

}  // namespace
