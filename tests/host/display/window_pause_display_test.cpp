// The window's pause and help on a real X display: a window that lost the focus in a race, or
// F9, holds the race clock where it stood while the wall goes on, the key that comes back
// does not reach the game, and the run's recording replays headless to the same end; F1
// draws the help over the picture and F1 or Escape takes it away again, that Escape not the
// game's.
#include <gtest/gtest.h>
#include <csignal>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "display_fixture.h"
#include "support/child_process.h"

namespace {

using Wall = std::chrono::steady_clock;

constexpr double FRAMES_A_SECOND = 56.42;

// The race clock of a shot's text (":01.28", "1:02.28") in frames: two hundredths each. (Read
// by hand: the regular expressions' header sets off a false uninitialised-use warning of
// g++ 12 at -O1, the sanitizer build's.)
int race_frames(const std::string& text) {
  auto digit = [&text](size_t at) {
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
  };
  for (size_t colon = text.find(':'); colon != std::string::npos;
       colon = text.find(':', colon + 1)) {
    if (!digit(colon + 1) || !digit(colon + 2) || colon + 3 >= text.size() ||
        text[colon + 3] != '.' || !digit(colon + 4) || !digit(colon + 5)) {
      continue;
    }
    size_t first = colon;
    while (first > 0 && digit(first - 1)) --first;
    const int minutes = first < colon ? std::stoi(text.substr(first, colon - first)) : 0;
    const int seconds = std::stoi(text.substr(colon + 1, 2));
    const int hundredths = std::stoi(text.substr(colon + 4, 2));
    return ((minutes * 60 + seconds) * 100 + hundredths) / 2;
  }
  return -1;
}

double seconds_since(Wall::time_point start) {
  return std::chrono::duration<double>(Wall::now() - start).count();
}

class WindowPauseOnDisplay : public WindowOnDisplay {
 protected:
  int xdotool(std::vector<std::string> words) {
    words.insert(words.begin(), "xdotool");
    return run_program(words, {{"DISPLAY", display.name()}, {"XAUTHORITY", ""}}, "/dev/null",
                       "/dev/null", 30);
  }
  int focus_window() {
    return xdotool({"search", "--name", "^Talmorix$", "windowfocus", "--sync"});
  }
  // PrintScreen, and the wait until its shot is there (pressed again each second, for a key
  // may meet the window before it has the focus).
  bool print_screen(const fs::path& shot) {
    for (int press = 0; press < 10; ++press) {
      if (xdotool({"key", "Print"}) != 0) return false;
      for (int i = 0; i < 100; ++i) {
        if (fs::exists(shot)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return false;
  }
};

TEST_F(WindowPauseOnDisplay, AWindowAwayOrPausedHoldsTheRaceAndItsRecordingReplays) {
  if (find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  std::string game = game_directory("live");
  std::ofstream(game + "/TALMORIX.PRF", std::ios::binary) << "LONG.MAP\r\n";
  {
    std::ofstream map(game + "/LONG.MAP", std::ios::binary);
    map << "LONG RUN\r\n";
    for (int row = 0; row < 1999; ++row) map << std::string(40, ' ') << "\r\n";
  }
  fs::copy(game, root / "replay-game");
  const std::string recording = (root / "live.script").string();
  fs::path script = root / "live-input.script";
  std::ofstream(script) << "wait 60\nclick left\nwait 120\nclick left\nwait 300\nshot race\n"
                           "wait 500\nshot end\nquit\n";
  ChildProcess window;
  ASSERT_TRUE(window.start({Executable, "--data", game, "--script", script.string(), "--shots",
                            shots("live").string(), "--scale", "1", "--no-grab", "--record",
                            recording},
                           window_environment(), (root / "live.out").string(),
                           (root / "live.err").string()));
  int status = -1;
  for (int i = 0; i < 6000 && !fs::exists(shots("live") / "race.png"); ++i) {
    ASSERT_FALSE(window.wait(0.01, status)) << "ended early with " << status << "\n"
                                            << what_it_said("live");
  }
  const fs::path shots_dir = shots("live");
  ASSERT_EQ(focus_window(), 0);
  ASSERT_EQ(xdotool({"key", "shift"}), 0);  // the player's first input: nothing to the race

  // Away for 3 s: another client takes the focus; back, Escape comes back.
  Wall::time_point start = Wall::now();
  ASSERT_TRUE(print_screen(shots_dir / "talmorix-001.png")) << what_it_said("live");
  ASSERT_TRUE(focus_root(display.name()));
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ASSERT_EQ(focus_window(), 0);
  ASSERT_EQ(xdotool({"key", "Escape"}), 0);
  ASSERT_TRUE(print_screen(shots_dir / "talmorix-002.png")) << what_it_said("live");
  const double away = seconds_since(start);

  // F9 for 1.5 s, and Escape again.
  start = Wall::now();
  ASSERT_EQ(xdotool({"key", "F9", "sleep", "1.5", "key", "Escape"}), 0);
  ASSERT_TRUE(print_screen(shots_dir / "talmorix-003.png")) << what_it_said("live");
  const double paused = seconds_since(start);

  ASSERT_TRUE(window.wait(60, status)) << "the window run did not end";
  ASSERT_EQ(status, 3) << what_it_said("live");
  const std::string end = read_text_file((shots_dir / "end.txt").string());
  EXPECT_EQ(end.find("SELECT THE COURCE"), std::string::npos)
      << "an Escape that came back from the pause aborted the race:\n"
      << end;
  const std::string recorded = read_text_file(recording);
  EXPECT_EQ(recorded.find("ESC"), std::string::npos) << recorded;

  // The recording gives PrintScreen's shots again at their retraces, with the text.
  const fs::path replay_shots = root / "replay-shots";
  ASSERT_EQ(run_program({Executable, "--headless", "--data", (root / "replay-game").string(),
                         "--script", recording, "--shots", replay_shots.string()},
                        {{"TALMORIX_SCORES", ""}}, (root / "replay.out").string(),
                        (root / "replay.err").string(), 90),
            3)
      << what_it_said("replay");
  for (const char* shot : {"talmorix-001", "talmorix-002", "talmorix-003", "end"}) {
    const std::string live = read_text_file((shots_dir / shot).string() + ".png");
    ASSERT_FALSE(live.empty()) << shot;
    EXPECT_TRUE(live == read_text_file((replay_shots / shot).string() + ".png"))
        << shot << " differs in the replay";
  }
  int clock[3];
  for (int i = 0; i < 3; ++i) {
    const std::string name = "talmorix-00" + std::to_string(i + 1) + ".txt";
    clock[i] = race_frames(read_text_file((replay_shots / name).string()));
    ASSERT_GE(clock[i], 0) << name << " shows no race clock";
  }
  // A machine that ran on while held would have counted every second of the wall; one that
  // falls behind counts fewer, never more.
  EXPECT_LT(clock[1] - clock[0], (away - 2.0) * FRAMES_A_SECOND)
      << "the race clock ran on while the window was away (" << away << " s)";
  EXPECT_LT(clock[2] - clock[1], (paused - 1.0) * FRAMES_A_SECOND)
      << "the race clock ran on while paused (" << paused << " s)";
  EXPECT_GT(clock[2], clock[0]) << "the race went on after the pauses";
}

TEST_F(WindowPauseOnDisplay, F1ShowsTheHelpOverThePictureAndEscapeTakesItAwayUnseen) {
  if (find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  ChildProcess window;
  ASSERT_TRUE(start_window(window, "help", "wait 60\nshot title\n", "title", {"--scale", "1"}))
      << what_it_said("help");
  ASSERT_EQ(focus_window(), 0);
  std::vector<ShownWindow> windows = shown_windows(display.name());
  ASSERT_EQ(windows.size(), 1u);
  const ShownWindow& shown = windows[0];
  // The middle of the picture, where the help's box goes.
  auto middle = [&](ScreenImage& image) {
    if (!capture_screen(display.name(), image)) return std::vector<uint32_t>{};
    std::vector<uint32_t> dots;
    for (int y = shown.y + 120; y < shown.y + 280; ++y) {
      for (int x = shown.x + 120; x < shown.x + 520; ++x) dots.push_back(image.at(x, y));
    }
    return dots;
  };
  ScreenImage image;
  const std::vector<uint32_t> title = middle(image);
  ASSERT_FALSE(title.empty());
  auto wait_for = [&](auto&& done) {
    for (int i = 0; i < 300; ++i) {
      if (done(middle(image))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  for (const char* closing : {"F1", "Escape"}) {
    ASSERT_EQ(xdotool({"key", "F1"}), 0);
    EXPECT_TRUE(wait_for([&](const std::vector<uint32_t>& dots) { return dots != title; }))
        << "F1 drew nothing over the picture";
    // White text on the help's box.
    int white = 0;
    for (uint32_t dot : middle(image)) white += dot == 0xFFFFFFu;
    EXPECT_GT(white, 500) << "no help text on the screen";
    write_ppm((root / (std::string("help-") + closing + ".ppm")).string(), image);
    ASSERT_EQ(xdotool({"key", closing}), 0);
    EXPECT_TRUE(wait_for([&](const std::vector<uint32_t>& dots) { return dots == title; }))
        << closing << " did not take the help away";
  }
  // ESC on the title ends the game: the one that closed the help did not reach it.
  int status = -1;
  EXPECT_FALSE(window.wait(1, status)) << "the game ended with " << status;
  window.signal(SIGTERM);
  ASSERT_TRUE(window.wait(10, status));
  EXPECT_EQ(status, 3) << what_it_said("help");
}

}  // namespace
