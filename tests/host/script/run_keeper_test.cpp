// The kept runs: their names, whatever the name grid spelt; a ranked race kept whole and
// never over another file; a kept run removed once its course's score file no longer holds
// its row (pushed to 11th, or the file cleared), and nothing else removed; a full disk said.
#include "host/script/run_keeper.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/desktop/host_main.h"

namespace fs = std::filesystem;

namespace {

static_assert(RUN_NOT_KEPT == DRIVE_FAILED, "a run not kept ends as a file not written does");

RaceClaim ranked(int rank, uint32_t hundredths, const std::string& name,
                 const std::string& course = "BUNNY.MAP") {
  RaceClaim claim;
  claim.course = course;
  claim.finished = true;
  claim.hundredths = hundredths;
  claim.rank = rank;
  claim.name = name;
  claim.date = "12/21/26";
  claim.title = "THE BUNNY HILL";
  return claim;
}

// A recording whose last race is `claim`, as the recorder hands it over; `rest` what a
// whole run's recording (--record) has after it instead.
std::string recording_of(const RaceClaim& claim,
                         const std::string& rest = "quit\n" + recording_end_line(3, 100)) {
  return "# talmorix input\n" +
         recording_opening_lines("talmorix 1.0.0", DosDate{2026, 12, 21}, 512, 56.42, {}) +
         std::string(2000, '\n') + "wait 100\n" + race_claim_line(claim) + rest;
}

// A score file as the game writes it.
std::string score_file(const std::vector<RaceClaim>& rows) {
  std::string bytes;
  for (const RaceClaim& row : rows) {
    char line[64];
    std::snprintf(line, sizeof line, "%-10s %5u %s\r\n", row.name.c_str(), row.hundredths,
                  row.date.c_str());
    bytes += line;
  }
  return bytes;
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Keeper : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("talmorix-keeper-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "scores");
    runs = root / "runs";
  }
  void TearDown() override { fs::remove_all(root); }

  RunKeeper keeper() {
    RunKeeper one(runs.string(), {(root / "scores").string()}, [this] { return now++; });
    one.set_observer([this](const std::string& name, bool kept) {
      (kept ? kept_names : removed_names).push_back(name);
    });
    return one;
  }
  // The race ends with the score file as the game left it.
  void race(RunKeeper& keeper, const RaceClaim& claim, const std::vector<RaceClaim>& rows) {
    write_file(root / "scores" / "BUNNY.SCR", score_file(rows));
    keeper.race_ended(claim, [&] { return recording_of(claim); });
  }
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(runs)) names.insert(entry.path().filename());
    return names;
  }

  fs::path root, runs;
  std::time_t now = 1'800'000'000;
  std::vector<std::string> kept_names, removed_names;
};

TEST(KeptRunName, TheGridsCharactersNeverMakeAPathOrAHiddenFile) {
  std::tm when{};
  when.tm_year = 2026 - 1900, when.tm_mon = 11, when.tm_mday = 21, when.tm_hour = 4,
  when.tm_min = 15;
  const struct {
    const char* course;
    int rank;
    const char* name;
    const char* file;
  } Cases[] = {
      {"BUNNY.MAP", 1, "KAZ", "BUNNY-01-2026-12-21T0415-KAZ.recording"},
      {"DESCENT.MAP", 10, "A B", "DESCENT-10-2026-12-21T0415-A_B.recording"},
      {"BUNNY.MAP", 2, "../..", "BUNNY-02-2026-12-21T0415-%2E%2E%2F%2E%2E.recording"},
      {"BUNNY.MAP", 3, "*?\"<>|\\:%",
       "BUNNY-03-2026-12-21T0415-%2A%3F%22%3C%3E%7C%5C%3A%25.recording"},
      {"BUNNY.MAP", 4, "", "BUNNY-04-2026-12-21T0415-NAMELESS.recording"},
      {".HIDDEN", 5, "\xE3\x83\xBB", "COURSE-05-2026-12-21T0415-%E3%83%BB.recording"},
      {"A$B.MAP", 6, "x", "A%24B-06-2026-12-21T0415-x.recording"},
  };
  for (const auto& c : Cases) {
    EXPECT_EQ(kept_run_name(ranked(c.rank, 100, c.name, c.course), when), c.file) << c.name;
  }
  for (int byte = 1; byte < 256; ++byte) {
    const std::string hostile(3, static_cast<char>(byte));
    const std::string file = kept_run_name(ranked(1, 100, hostile, hostile), when);
    EXPECT_EQ(file.find('/'), std::string::npos) << byte;
    EXPECT_NE(file[0], '.') << byte;
    for (char c : file) EXPECT_TRUE(c > 0x20 && c < 0x7F) << byte;
  }
}

TEST(ScoreFileRows, RowsAsTheDriveWroteThemAndDamagedLinesLeftOut) {
  const std::string bytes =
      "KAZ`        1234 12/21/26\r\nA B        65535 1/2\r\n"
      "SHORT\r\nNOKEY      abc 12/21/26\r\nBIG        99999 12/21/26\r\n"
      "LAST          17 26/12/21";
  const std::vector<ScoreRow> rows = score_file_rows(bytes);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "KAZ\u2665");  // the grid's heart, as the ranking shows it
  EXPECT_EQ(rows[0].hundredths, 1234u);
  EXPECT_EQ(rows[0].date, "12/21/26");
  EXPECT_EQ(rows[1].name, "A B");
  EXPECT_EQ(rows[1].hundredths, 65535u);
  EXPECT_EQ(rows[1].date, "1/2");
  EXPECT_EQ(rows[2].name, "LAST");
  EXPECT_EQ(rows[2].hundredths, 17u);
}

// A ranked race is kept whole, its file complete when the observer hears of it; a race out of
// the top 10 and an aborted one are not; a name taken by another file gets a counter, and
// that file stays as it was.
TEST_F(Keeper, ARankedRaceIsKeptWholeAndNeverOverAnotherFile) {
  RunKeeper keeping = keeper();
  fs::create_directories(runs);
  std::tm local{};
  std::time_t first = now;
  localtime_r(&first, &local);
  const RaceClaim claim = ranked(3, 2000, "KAZ");
  const std::string name = kept_run_name(claim, local);
  const std::string stem = name.substr(0, name.size() - std::string(".recording").size());
  write_file(runs / name, "the player's own notes\n");

  RaceClaim aborted = claim;
  aborted.finished = false;
  race(keeping, ranked(0, 9000, "SLOW"), {claim});
  race(keeping, aborted, {claim});
  EXPECT_TRUE(kept_names.empty());
  now = first;
  race(keeping, claim, {claim});
  ASSERT_EQ(kept_names, std::vector<std::string>{stem + "-2.recording"});
  EXPECT_EQ(read_file(runs / kept_names[0]), recording_of(claim));
  EXPECT_EQ(read_file(runs / name), "the player's own notes\n");
  EXPECT_EQ(files(), (std::set<std::string>{name, stem + "-2.recording"}));
  EXPECT_FALSE(keeping.failed());
  ASSERT_TRUE(kept_run_claim((runs / kept_names[0]).string()).has_value());
  EXPECT_EQ(kept_run_claim((runs / kept_names[0]).string())->name, "KAZ");
  EXPECT_FALSE(kept_run_claim((runs / name).string()).has_value());
}

// Eleven races of one course: the kept run that the last one pushes to 11th goes, the
// others stay, and a file of the player's own named like a run stays whatever happens.
TEST_F(Keeper, ARunPushedOutOfTheTopTenIsRemoved) {
  RunKeeper keeping = keeper();
  std::vector<RaceClaim> table;
  for (int i = 0; i < 10; ++i) {
    const RaceClaim claim = ranked(i + 1, 1000 + 10 * static_cast<uint32_t>(i),
                                   "R" + std::to_string(i));
    table.push_back(claim);
    race(keeping, claim, table);
  }
  ASSERT_EQ(kept_names.size(), 10u);
  write_file(runs / "BUNNY-01-notes.recording", "#: recording 1 =mine\n");
  // The player's own --record file of the race that goes, ended by EXIT.
  const std::string recorded = recording_of(table[9], "wait 100\n#: file BUNNY.SCR " +
                                                          std::string(64, 'a') + "\n" +
                                                          recording_end_line(0, 300));
  write_file(runs / "BUNNY-10-recorded.recording", recorded);
  EXPECT_TRUE(removed_names.empty());
  // A faster time takes 1st: the slowest row (R9) leaves the file.
  const RaceClaim fastest = ranked(1, 500, "TOP");
  table.insert(table.begin(), fastest);
  table.pop_back();
  race(keeping, fastest, table);
  EXPECT_EQ(removed_names, std::vector<std::string>{kept_names[9]});
  EXPECT_FALSE(fs::exists(runs / kept_names[9]));
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(fs::exists(runs / kept_names[i])) << i;
  EXPECT_TRUE(fs::exists(runs / kept_names[10]));
  EXPECT_TRUE(fs::exists(runs / "BUNNY-01-notes.recording"));
  EXPECT_EQ(read_file(runs / "BUNNY-10-recorded.recording"), recorded);
}

// The player cleared the score file: its course's runs go at the next start, another
// course's stay while its own file holds them. Of two alike runs the file holds one of,
// the later goes.
TEST_F(Keeper, RunsTheScoreFileNoLongerHoldsAreRemoved) {
  {
    RunKeeper keeping = keeper();
    const RaceClaim a = ranked(1, 1000, "KAZ");
    race(keeping, a, {a});
    race(keeping, a, {a, a});
    const RaceClaim slalom = ranked(1, 3000, "KAZ", "SLALOM.MAP");
    write_file(root / "scores" / "slalom.scr", score_file({slalom}));
    keeping.race_ended(slalom, [&] { return recording_of(slalom); });
    ASSERT_EQ(kept_names.size(), 3u);
    write_file(root / "scores" / "BUNNY.SCR", score_file({a}));
    keeping.prune();
    EXPECT_EQ(removed_names, std::vector<std::string>{kept_names[1]});
  }
  fs::remove(root / "scores" / "BUNNY.SCR");
  RunKeeper later = keeper();
  later.prune();
  EXPECT_EQ(removed_names, (std::vector<std::string>{kept_names[1], kept_names[0]}));
  EXPECT_EQ(files(), std::set<std::string>{kept_names[2]});
}

// A full disk (the file size limit) and runs/ that cannot be made: said, nothing left
// behind, the keeper goes on.
TEST_F(Keeper, ARunThatCannotBeWrittenIsSaidAndLeavesNothing) {
  RunKeeper keeping = keeper();
  const RaceClaim claim = ranked(1, 1000, "KAZ");
  struct rlimit before {};
  getrlimit(RLIMIT_FSIZE, &before);
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  struct rlimit limit = before;
  limit.rlim_cur = 1000;  // less than the recording, more than what is said
  testing::internal::CaptureStderr();
  write_file(root / "scores" / "BUNNY.SCR", score_file({claim}));
  setrlimit(RLIMIT_FSIZE, &limit);
  keeping.race_ended(claim, [&] { return recording_of(claim); });
  setrlimit(RLIMIT_FSIZE, &before);
  sigaction(SIGXFSZ, &previous, nullptr);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(keeping.failed());
  EXPECT_EQ(said, "talmorix: cannot keep the run of BUNNY.MAP (KAZ, place 1) in " + runs.string() +
                      ": File too large\n");
  EXPECT_TRUE(files().empty());
  EXPECT_TRUE(kept_names.empty());

  fs::remove_all(runs);
  write_file(runs, "a file where runs/ would be");
  RunKeeper blocked = keeper();
  testing::internal::CaptureStderr();
  race(blocked, claim, {claim});
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot keep the run of BUNNY.MAP"),
            std::string::npos);
  EXPECT_TRUE(blocked.failed());
  EXPECT_EQ(read_file(runs), "a file where runs/ would be");
}

#ifdef TALMORIX_HAVE_SDL
int ends_at_once(int, char**) { return 0; }

// The window keeps the runs of its games in runs/ of the player's data directory, and at its
// start the kept runs there that the score files no longer hold go; a script's replay in the
// window keeps nothing and removes nothing.
TEST(KeptRunsWindow, AWindowGameKeepsInThePlayersRunsAndAReplayDoesNot) {
  const fs::path dir = fs::temp_directory_path() /
                       ("talmorix-kept-window-" + std::to_string(getpid()));
  fs::remove_all(dir);
  const fs::path runs = dir / "data" / "talmorix" / "runs";
  fs::create_directories(runs);
  fs::create_directories(dir / "game");
  write_file(dir / "wait.script", "wait 1\n");
  const RaceClaim claim = ranked(1, 1000, "KAZ");
  const fs::path kept = runs / "BUNNY-01-2026-12-21T0415-KAZ.recording";
  write_file(kept, recording_of(claim));
  const struct {
    const char* name;
    std::string value;
  } Environment[] = {{"SDL_VIDEODRIVER", "dummy"},
                     {"XDG_DATA_HOME", (dir / "data").string()},
                     {"XDG_CONFIG_HOME", (dir / "config").string()},
                     {"TALMORIX_SCORES", (dir / "scores").string()}};
  std::vector<std::optional<std::string>> before;
  for (const auto& variable : Environment) {
    const char* value = std::getenv(variable.name);
    before.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    setenv(variable.name, variable.value.c_str(), 1);
  }
  auto run = [&](std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    return host_main(static_cast<int>(argv.size()), argv.data(), ends_at_once);
  };
  EXPECT_EQ(run({"talmorix", "--data", (dir / "game").string(), "--script",
                 (dir / "wait.script").string()}),
            0);
  EXPECT_TRUE(fs::exists(kept)) << "a replay removed a kept run";
  EXPECT_EQ(run({"talmorix", "--data", (dir / "game").string()}), 0);
  EXPECT_FALSE(fs::exists(kept)) << "BUNNY.SCR does not hold it";
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i]) {
      setenv(Environment[i].name, before[i]->c_str(), 1);
    } else {
      unsetenv(Environment[i].name);
    }
  }
  fs::remove_all(dir);
}
#endif

}  // namespace
