// The soak: one long run of the program, many races over every shipped course and a few
// random maps, played by a random player with a fixed seed. Nothing may crash, leak (the
// sanitizer build runs this too) or run astray, and after every screen every score file that
// the run wrote must be complete and sound. The player's input is recorded as a script, so a
// failing run can be played again with the binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "host/options/options.h"
#include "host/picture/screen_text.h"
#include "host/script/record.h"
#include "input/mouse.h"
#include "scenarios/game_run.h"

namespace fs = std::filesystem;

namespace {

enum class Screen { start_up, title, selection, race, ranking };

// Each screen sets the mouse limits of its own mapping as it opens; the race keeps those of
// the start-up.
Screen screen_now(Screen last) {
  const MouseStateFields& m = MouseState;
  if (m.x_min == 0 && m.x_max == 0 && m.y_min == 0 && m.y_max == 79) return Screen::title;
  if (m.x_min == 0 && m.x_max == 189 && m.y_min == 0 && m.y_max == 39) return Screen::ranking;
  if (m.x_min == 0 && m.y_max == 0 && m.x_max >= 39 && (m.x_max + 1) % 40 == 0) {
    return Screen::selection;
  }
  if (m.x_min == -40 && m.x_max == 40 && m.y_max == 0) {
    return last == Screen::start_up ? Screen::start_up : Screen::race;
  }
  return last;
}

struct Counts {
  int races = 0, finished = 0, aborted = 0, map_refusals = 0, selections_left = 0, lost = 0,
      unsound = 0, retries = 0;
};

// Random maps, made from the seed: rows of every length and line end, bytes of every kind,
// dense objects, a map without rows, and one longer than the row store.
std::string random_map(int kind, std::mt19937& random) {
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  auto letter = [&] { return char('A' + pick(21)); };
  std::string map;
  switch (kind) {
    case 0: {
      map = "RANDOM HILLS, WITH A TITLE FAR TOO LONG FOR THE SCREEN\n";
      for (int r = 0; r < 300; ++r) {
        std::string line(size_t(pick(131)), ' ');
        for (char& c : line) c = pick(100) < 4 ? letter() : ' ';
        map += line + "\n";
      }
      break;
    }
    case 1: {
      map = "BYTES\t\x82\xA0 OF EVERY KIND\r\n";
      for (int r = 0; r < 400; ++r) {
        std::string line(size_t(40 + pick(60)), ' ');
        for (char& c : line) {
          int roll = pick(100);
          c = roll < 5    ? letter()
              : roll < 10 ? char(1 + pick(25))
              : roll < 15 ? char(128 + pick(128))
              : roll < 20 ? char('a' + pick(26))
                          : ' ';
        }
        map += line + "\r\n";
      }
      map += "\x1a" "AFTER THE END OF THE FILE\r\n";
      break;
    }
    case 2: {
      map = "THICKET\n";
      for (int r = 0; r < 200; ++r) {
        std::string line(40, ' ');
        for (char& c : line) c = pick(100) < 25 ? letter() : ' ';
        map += line + "\n";
      }
      break;
    }
    case 3:
      map = "NO ROWS AT ALL\nshort\n\n" + std::string(38, 'A') + "\n";
      break;
    default: {
      map = "THE LONGEST\r\n";
      for (int r = 0; r < 2600; ++r) {
        std::string line(40, ' ');
        line[0] = 'A';
        line[39] = 'C';
        if (pick(10) == 0) line[size_t(2 + pick(36))] = letter();
        map += line + "\r\n";
      }
      break;
    }
  }
  return map;
}

constexpr int RANDOM_MAPS = 5;
constexpr uint64_t RETRY_AFTER = 600;  // retraces, about 10 s

// ./setup.sh soak asks for a long run through TALMORIX_SOAK_RACES, shared by the seeds; CI
// keeps the short one.
constexpr int SEEDS = 2;
int races_asked(int usual) {
  const char* asked = std::getenv("TALMORIX_SOAK_RACES");
  return asked != nullptr && std::atoi(asked) > 0 ? (std::atoi(asked) + SEEDS - 1) / SEEDS : usual;
}

// What the player does: a plan of timed steps for each visit of a screen, drawn afresh when
// the screen changes, so that the player never acts on a screen it did not plan for.
class SoakPlayer : public HostHooks {
 public:
  SoakPlayer(uint32_t seed, int races, fs::path dir, std::vector<std::string> score_files)
      : random_(seed),
        races_wanted_(races),
        dir_(std::move(dir)),
        score_files_(std::move(score_files)) {
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().extension() == ".SCR") initial_[entry.path().filename()] = read_file(entry.path());
    }
  }

  void on_retrace(uint64_t k) override {
    // A race takes at most 8000 frames and a screen a few hundred: far past that, the run
    // is astray.
    const uint64_t limit = std::max<uint64_t>(600000, static_cast<uint64_t>(races_wanted_) * 12000);
    if (k > limit) {
      faults.push_back("the run went astray: still going after " + std::to_string(limit) +
                       " retraces, on this screen:\n" + screen_text());
      machine_power_off();
      return;
    }
    Screen now = screen_now(screen_);
    if (now != screen_) {
      changed(screen_, now, k);
      screen_ = now;
      opened_ = k;
      plan(now, k);
    }
    while (next_ < steps_.size() && steps_[next_].at <= k) act(steps_[next_++]);
    // A step can come too soon (a click while the title still fades in, which the screen's
    // flush then drops) and a screen can look like the last one (a time that takes no place
    // leaves the race's mouse limits): a player who sees nothing happen tries again.
    if (!steps_.empty() && next_ == steps_.size() && k > steps_.back().at + RETRY_AFTER) {
      ++counts.retries;
      plan(screen_, k);
    }
  }

  // Every score file that differs from what the directory held at the start must be sound.
  void check_scores(const char* when) {
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().extension() != ".SCR") continue;
      std::string bytes = read_file(entry.path());
      auto initial = initial_.find(entry.path().filename());
      if (initial != initial_.end() && initial->second == bytes) continue;
      std::string fault = score_file_fault(bytes);
      if (!fault.empty()) {
        ++counts.unsound;
        faults.push_back(entry.path().filename().string() + " " + when + ": " + fault);
      }
    }
    for (const std::string& name : unfinished_files(dir_)) {
      ++counts.unsound;
      faults.push_back(std::string("an unfinished file ") + when + ": " + name);
    }
  }

  Counts counts;
  std::vector<std::string> faults;

 private:
  enum class Do { move_to, move_by, left_down, left_up, right_down, right_up, esc_hold, esc_free };
  struct Step {
    uint64_t at;
    Do what;
    int x = 0, y = 0;
  };

  int pick(int n) { return int(random_() % unsigned(n)); }

  void changed(Screen from, Screen to, uint64_t k) {
    (void)k;
    if (to == Screen::race) ++counts.races;
    if (to == Screen::ranking) ++counts.finished;
    if (from == Screen::race && to == Screen::selection) ++counts.aborted;
    if (from == Screen::selection && to == Screen::title) {
      if (picked_) {
        ++counts.map_refusals;
      } else {
        ++counts.selections_left;
      }
    }
    if (from == Screen::race || from == Screen::ranking) check_scores("after a race");
    if (from == Screen::ranking) {
      // A time that took a place was saved: the course's file holds what it did not before.
      if (read_file(dir_ / raced_score_file_) == before_race_) {
        ++counts.lost;
        faults.push_back("the ranking of " + raced_score_file_ + " was not saved");
      }
    }
  }

  void plan(Screen screen, uint64_t k) {
    steps_.clear();
    next_ = 0;
    picked_ = false;
    uint64_t t = k + 20 + uint64_t(pick(40));
    auto add = [&](uint64_t at, Do what, int x = 0, int y = 0) { steps_.push_back({at, what, x, y}); };
    auto click = [&](uint64_t at) {
      add(at, Do::left_down);
      add(at + 4, Do::left_up);
    };
    switch (screen) {
      case Screen::start_up:
        break;
      case Screen::title:
        if (counts.races >= races_wanted_) {
          add(t, Do::move_by, 0, 60);  // EXIT
          click(t + 6);
        } else {
          click(t);
        }
        break;
      case Screen::selection: {
        int count = (MouseState.x_max + 1) / 40;
        int roll = pick(100);
        if (roll < 4) {
          add(t, Do::right_down);
          add(t + 4, Do::right_up);
        } else if (roll < 8) {
          add(t, Do::esc_hold);
          add(t + 2, Do::esc_free);
        } else {
          const int course = course_++ % count;
          add(t, Do::move_to, 40 * course + 20, 0);
          click(t + 8);
          picked_ = true;
          raced_score_file_ = score_files_[static_cast<size_t>(course)];
          before_race_ = read_file(dir_ / raced_score_file_);
        }
        break;
      }
      case Screen::race: {
        // Steering about the fall line, now and then one button held (a walk at standstill),
        // and now and then an abort, by ESC or both buttons; a race that has not reached its
        // goal after 8000 frames is aborted.
        int heading = 90;
        uint64_t abort_at = pick(100) < 15 ? k + 50 + uint64_t(pick(3000)) : k + 8000;
        for (uint64_t at = k + 3; at < abort_at; at += 3 + uint64_t(pick(6))) {
          int target = 90 + pick(61) - 30;
          int dx = std::clamp(target - heading, -12, 12) + pick(5) - 2;
          heading = std::clamp(heading + dx, 0, 180);
          add(at, Do::move_by, dx, 0);
          if (pick(200) == 0) {
            add(at + 1, Do::left_down);
            add(at + 30, Do::left_up);
          }
        }
        if (pick(2) == 0) {
          add(abort_at, Do::esc_hold);
          add(abort_at + 3, Do::esc_free);
        } else {
          add(abort_at, Do::left_down);
          add(abort_at, Do::right_down);
          add(abort_at + 3, Do::left_up);
          add(abort_at + 3, Do::right_up);
        }
        std::sort(steps_.begin(), steps_.end(), [](const Step& a, const Step& b) { return a.at < b.at; });
        break;
      }
      case Screen::ranking: {
        // Random cells (the commands among them), the end cell, then the final prompt.
        int cells = pick(13);
        for (int i = 0; i < cells; ++i, t += 12) {
          add(t, Do::move_to, 10 * pick(19) + 5, 10 * pick(4) + 5);
          click(t + 4);
        }
        add(t, Do::move_to, 185, 35);
        click(t + 4);
        click(t + 30);
        break;
      }
    }
  }

  void act(const Step& step) {
    switch (step.what) {
      case Do::move_to: mouse_move(step.x - MouseState.x, step.y - MouseState.y); break;
      case Do::move_by: mouse_move(step.x, step.y); break;
      case Do::left_down: mouse_button(true, true); break;
      case Do::left_up: mouse_button(true, false); break;
      case Do::right_down: mouse_button(false, true); break;
      case Do::right_up: mouse_button(false, false); break;
      case Do::esc_hold:
        key_matrix_set(KEY_ESC, true);
        key_type(27);
        break;
      case Do::esc_free: key_matrix_set(KEY_ESC, false); break;
    }
  }

  std::mt19937 random_;
  int races_wanted_;
  fs::path dir_;
  std::map<fs::path, std::string> initial_;
  Screen screen_ = Screen::start_up;
  uint64_t opened_ = 0;
  std::vector<Step> steps_;
  size_t next_ = 0;
  bool picked_ = false;
  int course_ = 0;
  std::vector<std::string> score_files_;  // of the courses listed, in the list's order
  std::string raced_score_file_;
  std::string before_race_;
};

struct SoakCase {
  uint32_t seed;
  int races;
};

void PrintTo(const SoakCase& c, std::ostream* out) { *out << "seed " << c.seed; }

class SoakTest : public ::testing::TestWithParam<SoakCase> {};

TEST_P(SoakTest, ManyRandomRacesLeaveEveryScoreFileSound) {
  const SoakCase& c = GetParam();
  fs::path dir = fresh_directory("soak-" + std::to_string(c.seed));
  fs::path game = dir / "game";
  fs::create_directories(game);
  copy_game_data(game);

  std::mt19937 maps(c.seed);
  std::string index = "; every shipped course, then random ones\r\n";
  std::vector<std::string> score_files;
  auto score_file = [](const std::string& map) { return map.substr(0, map.find('.')) + ".SCR"; };
  for (const std::string& map : shipped_maps()) {
    index += map + "\r\n";
    score_files.push_back(score_file(map));
  }
  for (int kind = 0; kind < RANDOM_MAPS; ++kind) {
    std::string name = "RANDOM" + std::to_string(kind + 1) + ".MAP";
    score_files.push_back(score_file(name));
    write_file(game / name, random_map(kind, maps));
    index += (kind == 2 ? name + "\tthe rest of the line is cut" : name) + "\r\n";
  }
  index += "MISSING.MAP\r\n";
  write_file(game / "TALMORIX.PRF", index);
  // Damaged score files of two random courses: the first race there writes them afresh.
  write_file(game / "RANDOM1.SCR", "half a line\r\n\x01\x02\xff\xfe junk 99999999 way/too/long/date\r\n");
  write_file(game / "RANDOM3.SCR", "ABCDEFGHIJ   123 12/01/26\r\n");

  const int races = races_asked(c.races);
  SoakPlayer player(c.seed, races, game, score_files);
  RecordingHooks recorder(&player);
  HostOptions options;
  options.record = (dir / "input.script").string();
  options.date = DosDate{2026, 12, 24};
  HostHooks* hooks = nullptr;
  ASSERT_TRUE(hooks_for_run(options, &player, recorder, hooks));
  GameRun run = run_game(game, hooks);
  std::string recording_problem;
  EXPECT_TRUE(recorder.finish(run.status, recording_problem)) << recording_problem;
  player.check_scores("at the end");

  std::printf(
      "soak seed %u: %d races (%d to a place in the ranking, %d aborted), %d map refusals, %d "
      "selections "
      "left, %d steps tried again; torn or unfinished score files %d, rankings lost %d, "
      "status %d\n",
      c.seed, player.counts.races, player.counts.finished, player.counts.aborted,
      player.counts.map_refusals, player.counts.selections_left, player.counts.retries,
      player.counts.unsound, player.counts.lost, run.status);
  EXPECT_EQ(run.status, 0) << "input recorded in " << options.record;
  EXPECT_EQ(run.out, "Talmorix ver 1.00\n\n");
  EXPECT_GE(player.counts.races, races);
  EXPECT_GT(player.counts.finished, 0);
  for (const std::string& fault : player.faults) ADD_FAILURE() << fault;
  if (!HasFailure()) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Soak, SoakTest,
                         ::testing::Values(SoakCase{20261224, 14}, SoakCase{7, 14}),
                         [](const auto& info) { return "seed_" + std::to_string(info.param.seed); });

}  // namespace
