// The program entry: its argument, and the start-up failures with their messages, run as the
// DOS program on the stand-in.
#include "flow/program.h"

#include <cstdio>
#include <string>
#include <vector>

#include "flow/command_line.h"
#include "race/course_map.h"
#include "support/bfnt_file.h"
#include "support/game_fixture.h"

namespace {

// ---- the mouse divisor from the command line -----------------------------------------------

struct ArgumentCase {
  std::vector<std::string> arguments;
  int8_t divisor;
};

const ArgumentCase ArgumentCases[] = {
    {{}, 30},        {{"0"}, 30},      {{"abc"}, 30},     {{"3"}, 5},
    {{"-7"}, 5},     {{"45"}, 45},     {{"45", "7"}, 45}, {{"7", "45"}, 7},
    {{"5"}, 5},      {{"4"}, 5},       {{"1"}, 5},        {{"127"}, 127},
    {{"128"}, 127},  {{"255"}, 127},   {{"256"}, 127},    {{"286"}, 127},
    {{"99999999999999999999"}, 127},   {{"-99999999999999999999"}, 5},
    {{" \t12"}, 12}, {{"+8"}, 8},      {{"-0"}, 30},      {{"12abc"}, 12},
    {{"x12"}, 30},   {{""}, 30},       {{"- 9"}, 30},     {{"060"}, 60},
};

class DivisorArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(DivisorArgumentTest, ReadsTheFirstArgumentWithinFiveTo127) {
  const ArgumentCase& c = GetParam();
  std::vector<std::string> words = {"A:\\TALMORIX.EXE"};
  words.insert(words.end(), c.arguments.begin(), c.arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) {
    argv.push_back(w.data());
  }
  argv.push_back(nullptr);
  // The default comes from the mouse installation; without an argument it stays.
  EXPECT_EQ(mouse_divisor_argument(static_cast<int>(words.size()), argv.data(), 30), c.divisor);
  if (c.arguments.empty()) {
    EXPECT_EQ(mouse_divisor_argument(1, argv.data(), 77), 77);
  }
}

INSTANTIATE_TEST_SUITE_P(CommandLines, DivisorArgumentTest, ::testing::ValuesIn(ArgumentCases));

// ---- start-up failures -------------------------------------------------------------------


// 256 glyphs of 16 x 16 dots, each unlike the machine's own.
std::string font_file() {
  std::string data;
  for (int g = 0; g < 256; ++g) {
    for (int b = 0; b < 32; ++b) {
      data += static_cast<char>(~glyph_power_on_byte(g, b));
    }
  }
  return bfnt(0, 16, 16, 0, 255, data);
}

std::string read_all(FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    text += static_cast<char>(c);
  }
  return text;
}

// What a program run leaves set up: the vectors, the controllers' masks, the display.
struct MachineSnapshot {
  std::vector<InterruptHandler> vectors;
  uint8_t master_mask, slave_mask;
  bool graphics_shown;
  bool function_keys_hidden;
  uint8_t work_area;
  bool operator==(const MachineSnapshot&) const = default;
};

MachineSnapshot snapshot() {
  MachineSnapshot s;
  for (int i = 0; i < 256; ++i) {
    s.vectors.push_back(dos_getvect(i));
  }
  s.master_mask = pc98().master.mask;
  s.slave_mask = pc98().slave.mask;
  s.graphics_shown = pc98().graphics.shown;
  s.function_keys_hidden = console().function_keys_hidden;
  s.work_area = pc98().low_memory[0x500];
  return s;
}

// The program started by a path of the test's choosing.
std::string own_path;
int entry_with_own_path(int, char**) {
  char* argv[] = {own_path.data(), nullptr};
  return talmorix_main(1, argv);
}

class StartUpFailureTest : public GameDriveTest {
 protected:
  void SetUp() override {
    GameDriveTest::SetUp();
    out = std::tmpfile();
    ASSERT_NE(out, nullptr);
  }
  void TearDown() override {
    GameDriveTest::TearDown();
    std::fclose(out);
  }
  // Runs the program on a fresh machine with the test's files; its status and what it printed.
  int run(ProgramEntry entry) {
    config.host_stdout = out;
    machine_reset(config);
    before = snapshot();
    glyph_writes = pc98().glyphs.generation;
    int status = machine_run(entry, 0, nullptr);
    printed = read_all(out);
    return status;
  }
  FILE* out = nullptr;
  MachineSnapshot before;
  uint32_t glyph_writes = 0;
  std::string printed;
};

const char FONT_MESSAGE[] = "フォントファイルが変です\n";
const char CHARACTER_MESSAGE[] = "キャラクタファイルが変です\n";

TEST_F(StartUpFailureTest, TooLittleMemoryForTheRowsNamesTheRowsReached) {
  put_file("TALMORIX.FNT", font_file());
  config.memory_kb = 64;
  machine_reset(config);
  int16_t reachable = allocate_course_rows(MAX_COURSE_ROWS);
  ASSERT_GT(reachable, 0);
  ASSERT_LT(reachable, MAX_COURSE_ROWS);

  EXPECT_EQ(run(talmorix_main), 1);
  EXPECT_EQ(printed, "メモリーが足りません (" + std::to_string(reachable) + "/2000)\n");
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(pc98().glyphs.generation, glyph_writes);
}

TEST_F(StartUpFailureTest, AMissingFontEndsWithTheFontMessageAndNoGlyphWritten) {
  EXPECT_EQ(run(talmorix_main), 1);
  EXPECT_EQ(printed, FONT_MESSAGE);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(pc98().glyphs.generation, glyph_writes);
}

struct CharacterFileCase {
  const char* name;
  bool present;
  std::string bytes;
};

class CharacterFileFailureTest : public StartUpFailureTest,
                                 public ::testing::WithParamInterface<CharacterFileCase> {};

TEST_P(CharacterFileFailureTest, PutsTheGlyphsBackAndEndsWithTheCharacterMessage) {
  put_file("TALMORIX.FNT", font_file());
  if (GetParam().present) {
    put_file("TALMORIX.C64", GetParam().bytes);
  }
  EXPECT_EQ(run(talmorix_main), 1);
  EXPECT_EQ(printed, CHARACTER_MESSAGE);
  EXPECT_EQ(snapshot(), before);
  EXPECT_GT(pc98().glyphs.generation, glyph_writes);  // the font was in, and went out again
  EXPECT_TRUE(glyphs_as_at_power_on());
}

INSTANTIATE_TEST_SUITE_P(
    Files, CharacterFileFailureTest,
    ::testing::Values(CharacterFileCase{"missing", false, ""},
                      CharacterFileCase{"empty", true, ""},
                      CharacterFileCase{"not_bfnt", true, "BFNX\x1a" + std::string(600, '\0')},
                      CharacterFileCase{"short", true,
                                        bfnt(3, 64, 16, 0, 3, std::string(700, '\x11'))}),
    [](const auto& info) { return std::string(info.param.name); });

struct OwnPathCase {
  const char* name;
  std::string path;
  const char* message;
};

// With the font at the root, how far the program gets shows which directory it used.
const OwnPathCase OwnPathCases[] = {
    {"bare_name", "TALMORIX.EXE", CHARACTER_MESSAGE},
    {"drive_only", "A:TALMORIX.EXE", CHARACTER_MESSAGE},
    {"elsewhere", "A:\\GAMES\\TALMORIX.EXE", FONT_MESSAGE},
    // Up from the root stays at the root: the longest that fits finds the font...
    {"long_that_fits", "A:\\" + [] {
       std::string up;
       for (int i = 0; i < 81; ++i) up += "..\\";
       return up;
     }() + "TALMORIX.EXE", CHARACTER_MESSAGE},
    // ... and one step more makes the font's path too long for the drive.
    {"long_that_does_not_fit", "A:\\" + [] {
       std::string up;
       for (int i = 0; i < 82; ++i) up += "..\\";
       return up;
     }() + "TALMORIX.EXE", FONT_MESSAGE},
    {"directory_too_long", "A:\\" + [] {
       std::string up;
       for (int i = 0; i < 120; ++i) up += "..\\";
       return up;
     }() + "TALMORIX.EXE", FONT_MESSAGE},
};

class OwnPathTest : public StartUpFailureTest,
                    public ::testing::WithParamInterface<OwnPathCase> {};

TEST_P(OwnPathTest, DataFilesComeFromTheProgramsOwnDirectory) {
  put_file("TALMORIX.FNT", font_file());
  own_path = GetParam().path;
  EXPECT_EQ(run(entry_with_own_path), 1);
  EXPECT_EQ(printed, GetParam().message);
  EXPECT_EQ(snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Paths, OwnPathTest, ::testing::ValuesIn(OwnPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
