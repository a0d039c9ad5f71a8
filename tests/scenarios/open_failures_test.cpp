// Files that are there but cannot be opened, in whole runs of the binary short of file
// handles: the drive says which file and why, never that it is missing, and a run that could
// not do what it was asked does not end with status 0.
#include <gtest/gtest.h>

#include <string>

#include "scenarios/game_run.h"
#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

// The address sanitizer's runtime opens files of its own (the process's maps, its reports),
// so a sanitized binary short of handles fails in it before the drive is reached.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

struct HandlesCase {
  const char* name;
  int handles;  // the limit of open files, the three standard streams among them
  const char* script;
  int status;
  const char* said;  // the drive's line, the game directory as GAME/
};

void PrintTo(const HandlesCase& c, std::ostream* out) { *out << c.name; }

class ShortOfHandles : public ::testing::TestWithParam<HandlesCase> {};

TEST_P(ShortOfHandles, TheDriveSaysWhyAndTheStatusIsNotZero) {
  const HandlesCase& c = GetParam();
  if (find_program("prlimit").empty()) GTEST_SKIP() << "prlimit is not installed";
  if (Sanitized) GTEST_SKIP() << "the sanitizer's runtime needs file handles of its own";
  fs::path dir = fresh_directory(std::string("handles-") + c.name);
  fs::path game = dir / "game";
  fs::create_directories(game);
  copy_game_data(game);
  write_file(dir / "run.script", c.script);
  const int status = run_program(
      {"prlimit", "--nofile=" + std::to_string(c.handles), "--",
       (build_directory() / "talmorix").string(), "--headless", "--data", game.string(),
       "--script", (dir / "run.script").string(), "--date", "2026-12-24"},
      {{"TALMORIX_SCORES", ""}}, (dir / "out").string(), (dir / "err").string(), 60);
  const std::string err = read_file(dir / "err");
  EXPECT_EQ(status, c.status) << err;
  std::string said = c.said;
  said.replace(said.find("GAME/"), 5, game.string() + "/");
  EXPECT_NE(err.find(said), std::string::npos) << err;
  EXPECT_EQ(err.find("no TALMORIX.FNT"), std::string::npos) << err;
  if (!HasFailure()) fs::remove_all(dir);
}

const HandlesCase HandlesCases[] = {
    // One handle beyond the standard streams, which the drive's root takes: the font cannot be
    // opened, and the start-up ends with the font message (status 1).
    {"at_the_start", 4, "wait 300\n", 1,
     "talmorix: cannot read GAME/TALMORIX.FNT: Too many open files"},
    // Two: the course index opens at START, but no map beside it; the game goes back to the
    // title as it always did, and EXIT ends the run with 5 instead of 0.
    {"at_start_of_a_race", 5,
     "wait 60\nclick left\nwait 120\nmove 0 60\nwait 4\nclick left\nwait 100\n", 5,
     "talmorix: cannot read GAME/BUNNY.MAP: Too many open files"},
};

INSTANTIATE_TEST_SUITE_P(Limits, ShortOfHandles, ::testing::ValuesIn(HandlesCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
