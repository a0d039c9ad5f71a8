// The run sequence that every host goes through, on bodies made for the test.
#include "host/run/session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/face/cpu.h"
#include "platform/machine.h"

namespace {

// A body that notes what the run did to it; at retrace `type_at` it types a 'q' of its own,
// after the script's step.
class NotingBody : public HostBody {
 public:
  explicit NotingBody(BodyTraits traits) : HostBody(traits) {}

  void before_start() override {
    started = true;
    // Noted here and not later, because the question is whether a button pressed by the script's
    // first commands is already down before the body starts.
    left_down_at_start = pc98().mouse.left;
  }
  void on_retrace(uint64_t k) override {
    // The script's step is taken in the base class, so calling it first puts the script's input of
    // a retrace ahead of the body's own.
    HostBody::on_retrace(k);
    ++retraces;
    if (k == type_at) key_type('q');
  }

  uint64_t type_at = 0;
  bool started = false;
  bool left_down_at_start = false;
  int retraces = 0;
};

// The program entry is a plain function without a context argument, so it finds the body of the
// current run through this pointer.
NotingBody* running_body = nullptr;
bool program_ran = false;
bool body_started_when_program_ran = false;

constexpr int PROGRAM_STATUS = 7;
constexpr uint64_t PROGRAM_RETRACES = 10;

int idle_and_end(int, char**) {
  program_ran = true;
  body_started_when_program_ran = running_body != nullptr && running_body->started;
  while (machine_retraces() < PROGRAM_RETRACES) cpu_idle();
  return PROGRAM_STATUS;
}

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    root = std::filesystem::temp_directory_path() /
           ("talmorix-session-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(root);
    options.data = root.string();
    options.shots = (root / "shots").string();
    program_ran = body_started_when_program_ran = false;
  }
  void TearDown() override {
    // The bodies are locals of the tests and gone by now, so the pointer must not outlive them.
    running_body = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // Sets the pointer before the run, because the program looks at the body as soon as it starts.
  // The body stays with the caller, who can read its counts afterwards.
  int run(const std::string& text, NotingBody& body) {
    Script script;
    std::string error;
    EXPECT_TRUE(parse_script(text, script, error)) << error;
    running_body = &body;
    return run_session(options, script, idle_and_end, body);
  }

  std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path root;
  HostOptions options;
};

constexpr BodyTraits ScriptOnly{.virtual_time = true, .power_off_when_script_used_up = true};
constexpr BodyTraits WithInputOfItsOwn{.virtual_time = true,
                                       .power_off_when_script_used_up = false};

TEST_F(Session, TheBodyStartsAfterTheScriptsFirstCommandsAndBeforeTheProgram) {
  NotingBody body(WithInputOfItsOwn);
  // "down left" comes before any wait, so it is due before the first retrace. The program then
  // ends at retrace 10, well within the wait of 30.
  EXPECT_EQ(run("down left\nwait 30", body), PROGRAM_STATUS);
  EXPECT_TRUE(body.left_down_at_start);
  EXPECT_TRUE(body_started_when_program_ran);
  EXPECT_EQ(body.retraces, static_cast<int>(PROGRAM_RETRACES));
}

TEST_F(Session, AUsedUpScriptSwitchesTheMachineOffOnlyForABodyWithoutInputOfItsOwn) {
  NotingBody script_only(ScriptOnly);
  EXPECT_EQ(run("wait 3", script_only), MACHINE_OFF);
  EXPECT_EQ(machine_retraces(), 3u);
  // The same script is used up at retrace 3 here too, but the machine stays on and the program
  // reaches its own end at 10.
  NotingBody with_input(WithInputOfItsOwn);
  EXPECT_EQ(run("wait 3", with_input), PROGRAM_STATUS);
  EXPECT_EQ(machine_retraces(), PROGRAM_RETRACES);
}

TEST_F(Session, TheRecordingHoldsTheScriptsInputTheBodysOwnAndTheShots) {
  options.record = (root / "run.script").string();
  NotingBody body(ScriptOnly);
  body.type_at = 2;
  EXPECT_EQ(run("wait 1\nkey a\nwait 2\nshot here\nwait 3", body), MACHINE_OFF);
  std::string recording = file_text(options.record);
  // Skips the header, whatever it holds, and starts at the newline before the first wait.
  std::string commands = recording.substr(recording.find("\nwait"));
  // The body's q at retrace 2 splits the script's "wait 2" into two waits of 1 around it. The
  // waits add up to 1 + 1 + 1 + 3 = 6 retraces, and the switch-off at the end is recorded as a
  // quit.
  EXPECT_EQ(commands,
            "\nwait 1\nkey a\nwait 1\ntype q\nwait 1\nshot here\nwait 3\nquit\n#: end 3 6\n");
  EXPECT_TRUE(std::filesystem::exists(root / "shots" / "here.png"));
}

TEST_F(Session, TheBodysHooksAreDroppedWhenTheRunEnds) {
  NotingBody body(WithInputOfItsOwn);
  EXPECT_EQ(run("", body), PROGRAM_STATUS);
  int retraces = body.retraces;
  // Half a second brings further retraces after the run. The body still exists here, so a hook
  // left in place would show as a higher count.
  machine_advance(0.5);
  EXPECT_GT(machine_retraces(), PROGRAM_RETRACES);
  EXPECT_EQ(body.retraces, retraces);
}

TEST_F(Session, ARecordingThatCannotBeMadeEndsTheRunBeforeTheProgram) {
  // The directory "missing" does not exist and is not made for a recording, so opening the file
  // fails before the body or the program has started.
  options.record = (root / "missing" / "run.script").string();
  NotingBody body(ScriptOnly);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run("wait 3", body), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("--record"), std::string::npos);
  EXPECT_FALSE(program_ran);
  EXPECT_FALSE(body.started);
}

}  // namespace
