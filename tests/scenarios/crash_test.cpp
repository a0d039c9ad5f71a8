// Crash safety of the score files: the binary plays races back to back, one on each of
// sixteen short courses, and is killed (SIGKILL) at random moments, many times. After each
// kill every score file must be the old one (or still missing) or the new one, complete.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "scenarios/game_run.h"
#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

constexpr int COURSES = 16;

std::string course_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "TINY%02d", i + 1);
  return name;
}

// A score file as the game writes it, with one better time than the defaults on top.
std::string old_score_file(int i) {
  std::string text;
  char line[40];
  std::snprintf(line, sizeof line, "OLD TIME%02d 30000 11/30/26\r\n", i + 1);
  text += line;
  for (int row = 1; row < 10; ++row) text += "---------- 39000 00/00/00\r\n";
  return text;
}

// The game directory before a run: short courses of two blank rows, an old score file for
// every other course, none for the rest.
void make_game(const fs::path& dir) {
  fs::create_directories(dir);
  copy_game_data(dir);
  std::string index;
  for (int i = 0; i < COURSES; ++i) {
    std::string row(40, ' ');
    write_file(dir / (course_name(i) + ".MAP"),
               "TINY " + std::to_string(i + 1) + "\r\n" + row + "\r\n" + row + "\r\n");
    index += course_name(i) + ".MAP\r\n";
    if (i % 2 == 1) write_file(dir / (course_name(i) + ".SCR"), old_score_file(i));
  }
  write_file(dir / "TALMORIX.PRF", index);
}

// One race on each course: START, the course, the race, the name ended at once, the prompt.
std::string back_to_back_script() {
  std::string script = "wait 40\n";
  for (int i = 0; i < COURSES; ++i) {
    script += "click left\nwait 80\n";
    script += "move " + std::to_string(40 * i + 20) + " 0\nwait 10\nclick left\n";
    script += "wait 720\nmove 185 35\nwait 5\nclick left\nwait 20\nclick left\nwait 80\n";
  }
  script += "move 0 60\nwait 5\nclick left\nwait 200\n";
  return script;
}

// The binary on one game directory, its output to nowhere.
bool start_binary(ChildProcess& child, const fs::path& game, const fs::path& script) {
  return child.start({(build_directory() / "talmorix").string(), "--headless", "--data",
                      game.string(), "--script", script.string(), "--date", "2026-12-24"},
                     {}, "/dev/null", "/dev/null");
}

struct Versions {
  std::string old;   // "" when the course had no score file
  std::string next;  // what the run leaves
};

TEST(CrashSafety, ScoreFilesAreOldOrNewWheneverTheProgramIsKilled) {
  fs::path dir = fresh_directory("crash");
  fs::path script = dir / "races.script";
  write_file(script, back_to_back_script());

  // The whole run once, uninterrupted: what each score file becomes, and how long it takes.
  fs::path reference = dir / "reference";
  make_game(reference);
  std::vector<Versions> versions(COURSES);
  for (int i = 0; i < COURSES; ++i) versions[i].old = read_file(reference / (course_name(i) + ".SCR"));
  auto started = std::chrono::steady_clock::now();
  ChildProcess whole_run;
  ASSERT_TRUE(start_binary(whole_run, reference, script));
  int status = -1;
  ASSERT_TRUE(whole_run.wait(600, status));
  auto length = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(status, 0);
  for (int i = 0; i < COURSES; ++i) {
    versions[i].next = read_file(reference / (course_name(i) + ".SCR"));
    ASSERT_EQ(score_file_fault(versions[i].next), "") << course_name(i);
    ASSERT_NE(versions[i].next, versions[i].old) << course_name(i) << " was not written";
  }

  // Kills at random moments of a run of that length, four runs at a time.
  // ./setup.sh soak asks for many more through TALMORIX_SOAK_KILLS; CI keeps 64.
  const char* asked = std::getenv("TALMORIX_SOAK_KILLS");
  const int TRIALS = asked != nullptr && std::atoi(asked) >= 4 ? std::atoi(asked) / 4 * 4 : 64;
  constexpr int AT_ONCE = 4;
  std::mt19937 random(20261224);
  auto whole = std::chrono::duration_cast<std::chrono::microseconds>(length).count();
  int killed = 0, files_new = 0, files_old = 0, torn = 0, unfinished = 0;
  for (int batch = 0; batch < TRIALS / AT_ONCE; ++batch) {
    std::vector<fs::path> games;
    ChildProcess runs[AT_ONCE];
    std::vector<long> delays;
    for (int j = 0; j < AT_ONCE; ++j) {
      fs::path game = dir / ("trial" + std::to_string(batch * AT_ONCE + j));
      make_game(game);
      games.push_back(game);
      delays.push_back(long(random() % uint32_t(whole)));
    }
    auto batch_start = std::chrono::steady_clock::now();
    for (int j = 0; j < AT_ONCE; ++j) ASSERT_TRUE(start_binary(runs[j], games[j], script));
    std::vector<int> order = {0, 1, 2, 3};
    std::sort(order.begin(), order.end(), [&](int a, int b) { return delays[a] < delays[b]; });
    for (int j : order) {
      std::this_thread::sleep_until(batch_start + std::chrono::microseconds(delays[j]));
      runs[j].signal(SIGKILL);
    }
    for (int j = 0; j < AT_ONCE; ++j) {
      int trial_status = -1;
      ASSERT_TRUE(runs[j].wait(600, trial_status));
      if (trial_status == 128 + SIGKILL) ++killed;
      for (int i = 0; i < COURSES; ++i) {
        std::string bytes = read_file(games[j] / (course_name(i) + ".SCR"));
        bool exists = fs::exists(games[j] / (course_name(i) + ".SCR"));
        if (bytes == versions[i].next) {
          ++files_new;
        } else if (bytes == versions[i].old && exists == !versions[i].old.empty()) {
          ++files_old;
        } else {
          ++torn;
          ADD_FAILURE() << "trial " << batch * AT_ONCE + j << " killed after " << delays[j]
                        << " us: " << course_name(i) << ".SCR is neither old nor new:\n"
                        << bytes;
        }
      }
      unfinished += int(unfinished_files(games[j]).size());
      fs::remove_all(games[j]);
    }
  }
  std::printf(
      "kill trials: %d (%d killed before the end), run of %lld us; score files found "
      "new %d, old %d, torn or lost %d; unfinished files left behind %d\n",
      TRIALS, killed, static_cast<long long>(whole), files_new, files_old, torn, unfinished);
  EXPECT_GT(killed, TRIALS / 4);
  EXPECT_GT(files_new, 0);
  EXPECT_GT(files_old, 0);
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
