/*
 * Checks how a command line becomes a HostOptions, and that the help, version and error texts
 * agree with it. Most tests go through parse, which lays the words over fixed defaults, fills the
 * options and returns an outcome with a message. Tables of refused words check the messages; the
 * range tests hold the error text, the option's line in --help and the values accepted at both
 * ends against the same limits, so a changed limit has to be changed in all of them. No test
 * depends on another, but the version test reads the cache of the build directory.
 */
#include "host/options/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A fixed day in place of the clock's, so that the default date can be compared with known
// numbers.
const DosDate Today{2024, 3, 9};

// Puts a program name before the words, since parse_options takes arguments as main gets them. The
// pointers lead into words, which the caller keeps alive for the whole call.
OptionsResult parse(const std::vector<std::string>& words, HostOptions& options) {
  std::vector<const char*> argv{"talmorix"};
  for (const std::string& word : words) argv.push_back(word.c_str());
  return parse_options(static_cast<int>(argv.size()), argv.data(), default_options("/game", Today),
                       options);
}

TEST(Options, DefaultsWithoutArguments) {
  HostOptions options;
  // ASSERT, not EXPECT: after a refused command line the fields below would say nothing about the
  // defaults.
  ASSERT_EQ(parse({}, options).outcome, OptionsOutcome::run);
  EXPECT_FALSE(options.headless);
  EXPECT_EQ(options.data, "/game");
  EXPECT_EQ(options.date.year, 2024);
  EXPECT_EQ(options.date.month, 3);
  EXPECT_EQ(options.date.day, 9);
  EXPECT_EQ(options.memory_kb, 512u);
  EXPECT_EQ(options.shots, ".");
  EXPECT_DOUBLE_EQ(options.refresh_hz, 56.42);
  EXPECT_TRUE(options.grab);
  EXPECT_TRUE(options.game_arguments.empty());
}

TEST(Options, HostOptionsAreTakenOutAndTheRestGoesToTheGame) {
  // --data refuses a directory that does not exist, so the value has to be a real one.
  std::string data = std::filesystem::temp_directory_path().string();
  HostOptions options;
  // Mixes both spellings, "--shots=out" and "--scale 3". The 7 stands right after --headless,
  // which takes no value, so it belongs to the game; abc at the end does too, and the two keep
  // their order.
  ASSERT_EQ(parse({"--headless", "7", "--script", "run.txt", "--shots=out", "--data", data,
                   "--date", "1999-12-31", "--memory", "300", "--scale", "3", "--fullscreen",
                   "--refresh=60", "--no-grab", "--mouse-scale", "0.5", "--record", "rec.txt",
                   "abc"},
                  options)
                .outcome,
            OptionsOutcome::run);
  EXPECT_TRUE(options.headless);
  EXPECT_EQ(options.script, "run.txt");
  EXPECT_EQ(options.shots, "out");
  EXPECT_EQ(options.data, data);
  EXPECT_EQ(options.date.year, 1999);
  EXPECT_EQ(options.date.month, 12);
  EXPECT_EQ(options.date.day, 31);
  EXPECT_EQ(options.memory_kb, 300u);
  EXPECT_EQ(options.scale, 3);
  EXPECT_TRUE(options.fullscreen);
  EXPECT_DOUBLE_EQ(options.refresh_hz, 60.0);
  EXPECT_FALSE(options.grab);
  EXPECT_DOUBLE_EQ(options.mouse_scale, 0.5);
  EXPECT_EQ(options.record, "rec.txt");
  EXPECT_EQ(options.game_arguments, (std::vector<std::string>{"7", "abc"}));
}

// The base (the defaults with the settings file over them) holds where the command line
// says nothing; what it says wins, game arguments as a whole.
TEST(Options, TheCommandLineGoesOverTheBaseAndSaysWhatItGave) {
  // The base plays the part of the settings file: scale 3, fullscreen, argument 40. With "--scale
  // 2" the scale becomes 2, while fullscreen and the 40 stay.
  HostOptions base = default_options("/game", Today);
  base.scale = 3;
  base.fullscreen = true;
  base.game_arguments = {"40"};
  HostOptions options;
  std::vector<const char*> argv{"talmorix", "--scale", "2", "--shots", "out"};
  ASSERT_EQ(parse_options(int(argv.size()), argv.data(), base, options).outcome,
            OptionsOutcome::run);
  EXPECT_EQ(options.scale, 2);
  EXPECT_TRUE(options.fullscreen);
  EXPECT_EQ(options.game_arguments, (std::vector<std::string>{"40"}));
  // Names without their dashes, and only from the command line: fullscreen holds through the base,
  // so it is not among them.
  EXPECT_EQ(options.given, (std::set<std::string>{"scale", "shots"}));
  // The same options object is used again, so this also shows that nothing of the first parse
  // stays: given is empty and the 50 replaces the 40 instead of joining it.
  argv = {"talmorix", "50"};
  ASSERT_EQ(parse_options(int(argv.size()), argv.data(), base, options).outcome,
            OptionsOutcome::run);
  EXPECT_EQ(options.game_arguments, (std::vector<std::string>{"50"}));
  EXPECT_TRUE(options.given.empty());
}

TEST(Options, DoubleDashHandsEverythingAfterItToTheGame) {
  HostOptions options;
  // The "--" itself is dropped. What follows is not looked at: memory keeps its 512 and the -5,
  // which --memory would refuse, passes through as text.
  ASSERT_EQ(parse({"--headless", "--", "--memory", "-5"}, options).outcome, OptionsOutcome::run);
  EXPECT_EQ(options.memory_kb, 512u);
  EXPECT_EQ(options.game_arguments, (std::vector<std::string>{"--memory", "-5"}));
}

// Only two dashes mark an option of the host, so a negative number reaches the game without "--"
// before it.
TEST(Options, SingleDashArgumentsAreTheGames) {
  HostOptions options;
  ASSERT_EQ(parse({"-7"}, options).outcome, OptionsOutcome::run);
  EXPECT_EQ(options.game_arguments, (std::vector<std::string>{"-7"}));
}

// The outcome does not depend on the place: --help comes after another option, --version before a
// game argument.
TEST(Options, HelpAndVersionWinOverRunning) {
  HostOptions options;
  EXPECT_EQ(parse({"--headless", "--help"}, options).outcome, OptionsOutcome::help);
  EXPECT_EQ(parse({"--version", "5"}, options).outcome, OptionsOutcome::version);
}

// The version is the project's one number, as the build that made this test knows it.
TEST(Options, VersionIsTheProjectVersionOfTheBuild) {
  std::ifstream cache(TALMORIX_BINARY_DIR "/CMakeCache.txt");
  std::string line, version;
  // Looks for the line that starts with the key and takes the rest of it:
  // "CMAKE_PROJECT_VERSION:STATIC=1.2.3" would give "1.2.3". Searching back from position 0 can
  // match only at the start of the line.
  while (std::getline(cache, line)) {
    const std::string key = "CMAKE_PROJECT_VERSION:STATIC=";
    if (line.rfind(key, 0) == 0) version = line.substr(key.size());
  }
  // Also stops here when the cache could not be opened, since the loop then reads no line.
  ASSERT_FALSE(version.empty()) << "no project version in the build's cache";
  EXPECT_EQ(std::string(options_version()), "talmorix " + version + "\n");
}

TEST(Options, HelpListsEveryOption) {
  std::string help = options_help();
  // Each name is looked for with the word for its value, so a changed "KB" or "FILE" in the help
  // fails as well. The list is kept by hand.
  for (const char* name :
       {"--headless", "--script FILE", "--shots DIR", "--data DIR", "--date YYYY-MM-DD",
        "--memory KB", "--scale N", "--fullscreen", "--refresh HZ", "--no-grab", "--mouse-scale F",
        "--key-rate N", "--record FILE", "--help", "--version"}) {
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
}

struct BadCase {
  std::vector<std::string> words;
  // Where this is only the option's name, the test asks no more than that the message names the
  // option.
  const char* says;  // a piece of the message
};

// The words of a case, for the test's name.
void print_words(const std::vector<std::string>& words, std::ostream* out) {
  for (size_t i = 0; i < words.size(); ++i) *out << (i > 0 ? " " : "") << words[i];
}
// GoogleTest finds this by the type of its argument, so it must stay in the namespace of BadCase.
// Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* out) { print_words(c.words, out); }

// Empty on purpose: it only ties the tests to their parameter type, and the table below supplies
// the cases.
class BadOptions : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadOptions, AreRefusedWithAMessage) {
  HostOptions options;
  OptionsResult result = parse(GetParam().words, options);
  EXPECT_EQ(result.outcome, OptionsOutcome::error);
  EXPECT_NE(result.message.find(GetParam().says), std::string::npos) << result.message;
}

// A table read across, a case a line: kept as written.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, BadOptions,
    ::testing::Values(BadCase{{"--speed"}, "unknown option '--speed'"},
                      BadCase{{"--script"}, "--script needs a value"},
                      BadCase{{"--headless=yes"}, "--headless takes no value"},
                      BadCase{{"--memory", "641"}, "--memory"},
                      BadCase{{"--memory", "12k"}, "--memory"},
                      BadCase{{"--memory", "-1"}, "--memory"},
                      BadCase{{"--scale", "0"}, "--scale"},
                      BadCase{{"--scale", "17"}, "--scale"},
                      BadCase{{"--refresh", "0"}, "--refresh"},
                      BadCase{{"--refresh", "fast"}, "--refresh"},
                      BadCase{{"--mouse-scale", "0"}, "--mouse-scale"},
                      BadCase{{"--key-rate", "0"}, "--key-rate"},
                      BadCase{{"--key-rate", "41"}, "--key-rate"},
                      BadCase{{"--date", "2024-02-30"}, "--date"},
                      BadCase{{"--date", "2023-02-29"}, "--date"},
                      BadCase{{"--date", "2024-04-31"}, "--date"},
                      BadCase{{"--date", "1979-12-31"}, "--date"},
                      BadCase{{"--date", "2100-01-01"}, "--date"},
                      BadCase{{"--date", "2024-3-09"}, "--date"},
                      BadCase{{"--data", "/no/such/directory/here"}, "no such directory"},
                      BadCase{{"--shots="}, "--shots"}));
// clang-format on

// The line of --help that describes `option` ("--scale"), "" when there is none.
std::string help_line(const std::string& option) {
  std::istringstream lines(options_help());
  for (std::string line; std::getline(lines, line);) {
    // The blank after the name makes it match whole: "--shot" would not find the line of
    // "--shots". The two blanks before it keep out lines that only mention the option.
    if (line.rfind("  " + option + " ", 0) == 0) return line;
  }
  // Nothing can be found in an empty line, so an option without a line in the help fails the
  // caller's check instead of passing it.
  return "";
}

// Each range is looked for only in its own option's line; the same text beside another option does
// not count.
TEST(Options, HelpStatesEachRangeAndDefault) {
  struct Case {
    const char* option;
    const char* says;
  };
  const Case cases[] = {
      {"--memory", "0..640 (default 512)"},
      {"--scale", "1..16 (default: the largest that fits)"},
      {"--refresh", "10..500 (default 56.42)"},
      {"--mouse-scale", "0.01..100 (default 1)"},
      {"--key-rate", "1..40 (default 6)"},
      {"--date", "1980-01-01..2099-12-31 (default: today)"},
      {"--shots", "(default: the current directory; PrintScreen's, the pictures directory)"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(help_line(c.option).find(c.says), std::string::npos) << help_line(c.option);
  }
}

// A value outside an option's range is refused with a message that states the range, as
// --help states it.
struct RangeCase {
  std::vector<std::string> words;
  const char* message;
  // Written apart from the message so that both texts are held against it; a limit changed in just
  // one of them fails.
  const char* range;  // what the option's line in --help says as well
};

void PrintTo(const RangeCase& c, std::ostream* out) { print_words(c.words, out); }

class RangeErrors : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeErrors, StateTheRangeThatHelpStates) {
  const RangeCase& c = GetParam();
  HostOptions options;
  OptionsResult result = parse(c.words, options);
  EXPECT_EQ(result.outcome, OptionsOutcome::error);
  // The whole message is compared, with the refused value quoted as it was typed.
  EXPECT_EQ(result.message, c.message);
  // Cuts "--scale=17" to "--scale". Without a '=' find gives npos, and substr then keeps the whole
  // word.
  std::string option = c.words[0].substr(0, c.words[0].find('='));
  // The comma and blank before the range fix where it begins: "1..16" would otherwise be found
  // inside "11..16" too.
  EXPECT_NE(help_line(option).find(std::string(", ") + c.range), std::string::npos)
      << help_line(option);
}

// The values lie close outside their limits: 641 over 640, 9.99 under 10, 100.5 over 100.
// "--scale" alone takes the other form of message, for a missing value, which states the range as
// well.
INSTANTIATE_TEST_SUITE_P(
    Table, RangeErrors,
    ::testing::Values(RangeCase{{"--scale", "0"},
                                "talmorix: bad value for --scale: '0' (expected N, 1..16)",
                                "1..16"},
                      RangeCase{{"--scale=17"},
                                "talmorix: bad value for --scale: '17' (expected N, 1..16)",
                                "1..16"},
                      RangeCase{{"--scale"}, "talmorix: --scale needs a value (N, 1..16)", "1..16"},
                      RangeCase{{"--memory", "641"},
                                "talmorix: bad value for --memory: '641' (expected KB, 0..640)",
                                "0..640"},
                      RangeCase{{"--refresh", "9.99"},
                                "talmorix: bad value for --refresh: '9.99' (expected HZ, 10..500)",
                                "10..500"},
                      RangeCase{{"--refresh", "fast"},
                                "talmorix: bad value for --refresh: 'fast' (expected HZ, 10..500)",
                                "10..500"},
                      RangeCase{
                          {"--mouse-scale", "100.5"},
                          "talmorix: bad value for --mouse-scale: '100.5' (expected F, 0.01..100)",
                          "0.01..100"},
                      RangeCase{
                          {"--date", "2100-01-01"},
                          "talmorix: bad value for --date: '2100-01-01' (expected YYYY-MM-DD, "
                          "1980-01-01..2099-12-31)",
                          "1980-01-01..2099-12-31"}));

// The ends of each range are taken.
TEST(Options, TheEndsOfEachRangeAreTaken) {
  struct Case {
    std::vector<std::string> words;
    // A plain function pointer; the lambdas of the table convert to it because they capture
    // nothing.
    bool (*holds)(const HostOptions&);
  };
  // The doubles are compared with ==, so "0.01" on the command line must become the very double
  // that the compiler makes of 0.01.
  const Case cases[] = {
      {{"--scale", "1"}, [](const HostOptions& o) { return o.scale == 1; }},
      {{"--scale", "16"}, [](const HostOptions& o) { return o.scale == 16; }},
      {{"--memory", "0"}, [](const HostOptions& o) { return o.memory_kb == 0; }},
      {{"--memory", "640"}, [](const HostOptions& o) { return o.memory_kb == 640; }},
      {{"--refresh", "10"}, [](const HostOptions& o) { return o.refresh_hz == 10; }},
      {{"--refresh", "500"}, [](const HostOptions& o) { return o.refresh_hz == 500; }},
      {{"--mouse-scale", "0.01"}, [](const HostOptions& o) { return o.mouse_scale == 0.01; }},
      {{"--mouse-scale", "100"}, [](const HostOptions& o) { return o.mouse_scale == 100; }},
      {{"--date", "1980-01-01"}, [](const HostOptions& o) { return o.date.year == 1980; }},
      {{"--date", "2099-12-31"},
       [](const HostOptions& o) { return o.date.year == 2099 && o.date.day == 31; }},
  };
  for (const Case& c : cases) {
    // New for each case, so that a value left by the case before cannot satisfy the check.
    HostOptions options;
    OptionsResult result = parse(c.words, options);
    EXPECT_EQ(result.outcome, OptionsOutcome::run) << c.words[0] << " " << result.message;
    // Prints the second word too, so each case here needs two: the option and its value as
    // separate words.
    EXPECT_TRUE(c.holds(options)) << c.words[0] << " " << c.words[1];
  }
}

// The counterpart of the refused dates: February 29 is taken in 2024, a leap year, while the table
// above refuses it in 2023 and refuses February 30 in 2024.
TEST(Options, LeapDayIsADate) {
  HostOptions options;
  ASSERT_EQ(parse({"--date", "2024-02-29"}, options).outcome, OptionsOutcome::run);
  EXPECT_EQ(options.date.day, 29);
}

}  // namespace
