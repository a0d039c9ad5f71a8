// Whole runs of the host without a window: command line, script, machine, program, shots.
#include "host/desktop/host_main.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "host/options/options.h"
#include "platform/face/cpu.h"
#include "platform/face/dos.h"
#include "platform/machine.h"

namespace {

// What the test programs saw.
std::vector<std::string> arguments_seen;
// The programs get nothing but argc and argv, so they report through globals. SetUp resets them,
// since the tests may share one process.
DosDate date_seen;
bool big_block_given;
std::string file_seen;
bool program_ran;

// Waits for the retrace counter to reach a target and does not count cpu_idle calls, so it does
// not matter how often cpu_idle returns between two retraces.
void idle_retraces(int n) {
  uint64_t until = machine_retraces() + uint64_t(n);
  while (machine_retraces() < until) cpu_idle();
}

// Never returns, so a run with it can end only from outside: by the script, a signal or an error
// before the start.
int idle_forever(int, char**) {
  program_ran = true;
  for (;;) cpu_idle();
}

int note_and_end(int argc, char** argv) {
  program_ran = true;
  arguments_seen.assign(argv, argv + argc);
  dos_getdate(&date_seen);
  // Chosen to lie between the two memory sizes under test: 400 KB fit in the default 512 KB but
  // not in the 300 KB set by --memory.
  void* block = far_malloc(400 * 1024);
  big_block_given = block != nullptr;
  if (block != nullptr) far_free(block);
  // Asks in lower case for a file that the host has as HELLO.TXT, so the open succeeds only if the
  // drive ignores case. Text mode turns the file's CR LF into a single newline.
  if (DosFile* file = dos_fopen("A:\\hello.txt", "r")) {
    char line[64] = {};
    if (dos_fgets(line, sizeof line, file) != nullptr) file_seen = line;
    dos_fclose(file);
  }
  dos_printf("console before the display\n");
  idle_retraces(5);
  return 7;
}

// Raises the signal of the test after a few retraces, then waits for ever.
int signal_to_raise;
int raise_then_idle(int, char**) {
  program_ran = true;
  idle_retraces(3);
  raise(signal_to_raise);
  for (;;) cpu_idle();
}

// Draws a little more at every retrace: a bar on the graphics screen and the retrace count
// as user glyphs on the text screen, so that a shot shows where in time it was taken.
int animate(int, char**) {
  program_ran = true;
  REGS regs{};
  regs.h.ah = 0x42;
  regs.h.ch = 0xC0;
  int86(0x18, &regs, &regs);
  regs.h.ah = 0x40;
  int86(0x18, &regs, &regs);
  outp(0x6A, 1);
  for (int i = 0; i < 16; ++i) {
    outp(0xA8, uint8_t(i));
    outp(0xAA, uint8_t(i));
    outp(0xAC, uint8_t(15 - i));
    outp(0xAE, uint8_t(i / 2));
  }
  for (uint16_t frame = 0;; ++frame) {
    // The bar starts again at the top after 200 frames. Its byte is the frame number, so even the
    // lines it has passed tell the frames apart.
    uint16_t line = frame % 200;
    for (uint16_t column = 0; column < 80; ++column) {
      pokeb(0xA800, uint16_t(line * 80 + column), uint8_t(frame));
      pokeb(0xB800, uint16_t(line * 80 + column), uint8_t(column * 3));
    }
    for (int digit = 0; digit < 4; ++digit) {
      // Four hexadecimal digits, highest first. A digit above 9 goes on through the codes after
      // '9': frame 2Bh is written as 0, 0, 2 and ';' (30h + 0Bh = 3Bh).
      uint16_t glyph = uint16_t('0' + (frame >> (4 * (3 - digit)) & 0x0F));
      // A byte offset, two bytes a cell: row 12, columns 36, 38, 40 and 42, so the first digit is
      // at 2 * 996 = 1992. The attribute has the same offset in its own segment.
      uint16_t cell = uint16_t(2 * (80 * 12 + 36 + 2 * digit));
      poke(0xA000, cell, uint16_t(glyph << 8 | 0x56));
      poke(0xA000, uint16_t(cell + 2), uint16_t(glyph << 8 | 0xD6));
      poke(0xA200, cell, 0x41);
      poke(0xA200, uint16_t(cell + 2), 0x41);
    }
    idle_retraces(1);
  }
}

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    root = std::filesystem::temp_directory_path() /
           ("talmorix-headless-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(root / "data");
    program_ran = false;
    arguments_seen.clear();
    file_seen.clear();
    big_block_given = false;
    date_seen = DosDate{};
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  std::string script(const std::string& name, const std::string& text) {
    std::filesystem::path path = root / name;
    std::ofstream(path) << text;
    return path.string();
  }

  // Goes through host_main as the real command line would. The pointers are taken only when all
  // words are in place, since a growing vector could move the strings, and the closing null is not
  // counted in argc.
  int run(std::vector<std::string> words, ProgramEntry entry) {
    std::vector<std::string> all{"talmorix", "--headless", "--data", (root / "data").string()};
    all.insert(all.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& word : all) argv.push_back(word.data());
    argv.push_back(nullptr);
    return host_main(int(all.size()), argv.data(), entry);
  }

  std::filesystem::path root;
};

TEST_F(Headless, AUsedUpScriptSwitchesTheMachineOff) {
  EXPECT_EQ(run({"--script", script("s.txt", "wait 30\nmove 4 4\nwait 2\n")}, idle_forever),
            MACHINE_OFF);
  EXPECT_TRUE(program_ran);
  // 30 + 2: the move between the waits takes no retrace of its own.
  EXPECT_EQ(machine_retraces(), 32u);
}

TEST_F(Headless, RefreshSetsTheRetraceRate) {
  EXPECT_EQ(run({"--refresh", "100", "--script", script("s.txt", "wait 250")}, idle_forever),
            MACHINE_OFF);
  // 250 retraces at 100 a second. The time is the machine's own clock and not that of the test.
  EXPECT_NEAR(machine_now(), 2.5, 0.01);
}

TEST_F(Headless, QuitSwitchesTheMachineOff) {
  EXPECT_EQ(run({"--script", script("s.txt", "wait 3\nquit\nwait 500")}, idle_forever),
            MACHINE_OFF);
  EXPECT_EQ(machine_retraces(), 3u);
}

TEST_F(Headless, StopSignalsSwitchTheMachineOffAtTheNextTick) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    signal_to_raise = signal_number;
    // The wait is far too long for the script to end the run, so only the signal can. The count
    // stays at the 3 retraces the program let pass before raising it, and each run starts counting
    // from 0 again.
    EXPECT_EQ(run({"--script", script("s.txt", "wait 4000000000\n")}, raise_then_idle), MACHINE_OFF)
        << strsignal(signal_number);
    EXPECT_EQ(machine_retraces(), 3u) << strsignal(signal_number);
  }
}

TEST_F(Headless, TheProgramEndingFirstGivesItsStatusAndSeesTheMachineAsConfigured) {
  std::ofstream(root / "data" / "HELLO.TXT") << "from the drive\r\n";
  testing::internal::CaptureStdout();
  // The program ends after 5 of the script's 100 retraces, so its own status comes back and not
  // MACHINE_OFF. The words after the options reach it behind the DOS path of the program.
  int status = run({"--script", script("s.txt", "wait 100"), "--date", "1995-06-07", "--memory",
                    "300", "12", "x"},
                   note_and_end);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 7);
  EXPECT_EQ(arguments_seen, (std::vector<std::string>{"A:\\TALMORIX.EXE", "12", "x"}));
  EXPECT_EQ(date_seen.year, 1995);
  EXPECT_EQ(date_seen.month, 6);
  EXPECT_EQ(date_seen.day, 7);
  EXPECT_FALSE(big_block_given);
  EXPECT_EQ(file_seen, "from the drive\n");
  EXPECT_NE(out.find("console before the display"), std::string::npos) << out;
}

TEST_F(Headless, WithoutAScriptTheRunLastsAsLongAsTheProgram) {
  EXPECT_EQ(run({}, note_and_end), 7);
  EXPECT_TRUE(big_block_given);  // 512 KB by default
}

TEST_F(Headless, ABadScriptEndsWithStatusTwoBeforeTheMachineStarts) {
  // The fault is on the second line, yet the program must not run at all: the script is read to
  // its end before the machine starts.
  EXPECT_EQ(run({"--script", script("s.txt", "wait 1\nclick middle\n")}, idle_forever), 2);
  EXPECT_EQ(run({"--script", (root / "missing.txt").string()}, idle_forever), 2);
  // A directory opens but cannot be read as a file, and /dev/zero has no end, so reading the
  // script must stop by itself.
  EXPECT_EQ(run({"--script", root.string()}, idle_forever), 2);
  EXPECT_EQ(run({"--script", "/dev/zero"}, idle_forever), 2);
  EXPECT_FALSE(program_ran);
}

TEST_F(Headless, ARecordingThatCannotBeWrittenEndsWithStatusTwo) {
  testing::internal::CaptureStderr();
  // /dev/full opens without an error, so the failure shows only when the first bytes are really
  // pushed out, and that has to happen before the program starts.
  EXPECT_EQ(run({"--record", "/dev/full", "--script", script("s.txt", "wait 5\n")}, idle_forever),
            2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("No space left on device"),
            std::string::npos);
  EXPECT_FALSE(program_ran);
}

TEST_F(Headless, BadOptionsEndWithStatusTwoAndHelpWithZero) {
  EXPECT_EQ(run({"--bogus"}, idle_forever), 2);
  EXPECT_EQ(run({"--scale", "x"}, idle_forever), 2);
  testing::internal::CaptureStdout();
  EXPECT_EQ(run({"--help"}, idle_forever), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("--headless"), std::string::npos);
  testing::internal::CaptureStdout();
  EXPECT_EQ(run({"--version"}, idle_forever), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), options_version());
  EXPECT_FALSE(program_ran);
}

TEST_F(Headless, AShotAtTheEndWritesThreeFilesAndRunsRepeatExactly) {
  // The shots fall at retraces 40 and 77, so the frame count on the text screen differs between
  // them, while the same moment in both runs must give the same bytes.
  std::string text = "wait 40\nshot mid\nwait 37\nshot a\n";
  for (const char* run_name : {"one", "two"}) {
    std::filesystem::path shots = root / run_name;
    EXPECT_EQ(run({"--script", script("s.txt", text), "--shots", shots.string()}, animate),
              MACHINE_OFF);
    EXPECT_EQ(std::filesystem::file_size(shots / "a.tvram"), 8000u);
    EXPECT_GT(std::filesystem::file_size(shots / "a.png"), 0u);
    EXPECT_GT(std::filesystem::file_size(shots / "a.txt"), 0u);
  }
  for (const char* file : {"a.png", "a.tvram", "a.txt", "mid.png", "mid.txt"}) {
    EXPECT_EQ(read_bytes(root / "one" / file), read_bytes(root / "two" / file)) << file;
  }
  // The two moments differ on the screen: the count of frames shows in the text.
  EXPECT_NE(read_bytes(root / "one" / "mid.txt"), read_bytes(root / "one" / "a.txt"));
  EXPECT_NE(read_bytes(root / "one" / "mid.png"), read_bytes(root / "one" / "a.png"));
}

}  // namespace
