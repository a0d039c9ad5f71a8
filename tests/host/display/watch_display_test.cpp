// `talmorix --watch` on a real X display: a race recorded headless, handed over as the page's
// link in a file, watched at 8x to its end; the title says where the run stands and that it
// is over, the end's mark is drawn over the last picture, the player's files are untouched,
// Home plays the run again in the same window and Escape ends watching with status 0.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "display_fixture.h"
#include "support/child_process.h"
#include "support/link_payload.h"

namespace {

using Wall = std::chrono::steady_clock;

// The page's whole link to a recording.
std::string run_link_of(const std::string& recording) {
  return "https://example.org/talmorix/index.html#run=" + link_payload(recording);
}

// Every file below `directory`, with its bytes.
std::vector<std::string> files_below(const fs::path& directory) {
  std::vector<std::string> files;
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(directory, ignored)) {
    files.push_back(entry.path().string() + "=" + read_text_file(entry.path().string()));
  }
  return files;
}

class WatchOnDisplay : public WindowOnDisplay {
 protected:
  int xdotool(std::vector<std::string> words, const std::string& out = "/dev/null") {
    words.insert(words.begin(), "xdotool");
    return run_program(words, {{"DISPLAY", display.name()}, {"XAUTHORITY", ""}}, out, "/dev/null",
                       30);
  }
  // The watching window's title ("" while there is none).
  std::string title() {
    const std::string out = (root / "title.txt").string();
    if (xdotool({"search", "--name", "^Talmorix: watching", "getwindowname", "%@"}, out) != 0) {
      return "";
    }
    return read_text_file(out);
  }
  // Waits until the title satisfies `done` (at most `seconds`), pressing `key` (if any) each
  // time it does not yet: a key may meet the window before it has the focus.
  bool title_comes(const std::function<bool(const std::string&)>& done, double seconds,
                   const std::string& key = "") {
    const auto deadline = Wall::now() + std::chrono::duration<double>(seconds);
    while (Wall::now() < deadline) {
      last_title = title();
      if (done(last_title)) return true;
      if (!key.empty() && !last_title.empty()) {
        xdotool({"search", "--name", "^Talmorix: watching", "windowfocus", "--sync"});
        xdotool({"key", key});
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  std::string last_title;
};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(WatchOnDisplay, ALinkedRaceWatchedAtEightTimesEndsAsItRanAndWritesNothing) {
  if (find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  // The slalom race of the replay scenario, recorded headless: 3507 retraces, a score won.
  const std::string game = game_directory("watch");
  const fs::path recording = root / "race.recording";
  ASSERT_EQ(run_program({Executable, "--headless", "--data", game, "--script",
                         std::string(TALMORIX_SOURCE_DIR) + "/tests/scenarios/replay_race.script",
                         "--shots", (root / "record-shots").string(), "--date", "2026-12-24",
                         "--record", recording.string()},
                        {{"TALMORIX_SCORES", (root / "record-scores").string()}},
                        (root / "record.out").string(), (root / "record.err").string(), 120),
            0)
      << read_text_file((root / "record.err").string());
  const fs::path link = root / "race.link";
  std::ofstream(link) << run_link_of(read_text_file(recording.string())) << "\n";

  // The player's own files, which watching must leave as they are.
  const fs::path player = root / "player-scores";
  fs::create_directories(player);
  std::ofstream(player / "FOREST.SCR", std::ios::binary) << "KEEP        1000 01/02/26\r\n";
  const std::vector<std::string> before = files_below(player);
  const fs::path shots = root / "watch-shots";

  ChildProcess window;
  ASSERT_TRUE(window.start(
      {Executable, "--watch", link.string(), "--data", game, "--scale", "1", "--shots",
       shots.string()},
      [&] {
        auto environment = window_environment();
        environment.push_back({"TALMORIX_SCORES", player.string()});
        environment.push_back({"XDG_DATA_HOME", (root / "data").string()});
        return environment;
      }(),
      (root / "watch.out").string(), (root / "watch.err").string()));
  auto said = [&] { return last_title + "\n" + read_text_file((root / "watch.err").string()); };
  ASSERT_TRUE(title_comes([](const std::string& t) { return !t.empty(); }, 60)) << said();
  ASSERT_TRUE(title_comes([](const std::string& t) { return has(t, ", 8x"); }, 30, "8")) << said();
  ASSERT_TRUE(title_comes([](const std::string& t) { return has(t, "the run is over"); }, 120))
      << said();
  EXPECT_TRUE(has(last_title, "1:02.15 / 1:02.15, retrace 3507 of 3507, 8x, the run is over"))
      << said();

  // The end's mark along the bottom of the last picture, in the heading's colour.
  std::vector<ShownWindow> windows = shown_windows(display.name());
  ASSERT_EQ(windows.size(), 1u);
  ScreenImage image;
  ASSERT_TRUE(capture_screen(display.name(), image));
  int heading = 0;
  for (int y = windows[0].y + 320; y < windows[0].y + 400; ++y) {
    for (int x = windows[0].x; x < windows[0].x + 640; ++x) heading += image.at(x, y) == 0xFFE060u;
  }
  write_ppm((root / "over.ppm").string(), image);
  EXPECT_GT(heading, 100) << "no mark of the run's end over the picture";

  EXPECT_FALSE(has(said(), "the replay ended")) << said();
  EXPECT_EQ(files_below(player), before) << "watching wrote among the player's scores";
  EXPECT_FALSE(fs::exists(root / "data")) << "watching wrote the player's data";
  EXPECT_FALSE(fs::exists(shots)) << "watching wrote the recording's shots";

  // Home: the run again from power-on, in the same window, still at 8x.
  ASSERT_TRUE(
      title_comes([](const std::string& t) { return has(t, ", 8x") && !has(t, "the run is over"); },
                  30, "Home"))
      << said();
  int status = -1;
  EXPECT_FALSE(window.wait(0.5, status)) << "the window ended with " << status;
  ASSERT_TRUE(title_comes([](const std::string& t) { return t.empty(); }, 30, "Escape")) << said();
  ASSERT_TRUE(window.wait(30, status)) << "watching did not end";
  EXPECT_EQ(status, 0) << said();
  EXPECT_EQ(files_below(player), before);
}

}  // namespace
