// The real program in a real window on a virtual X display: what it shows at a retrace is
// what the headless run of the same input shows at that retrace, byte for byte, however busy
// the host is (the steady clock holds the machine's own time to the wall); a race steered by
// the pointer replays headless from its recording, and so do the menus gone through with the
// keys alone; the signals that end a windowed run switch the machine off.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "display_fixture.h"
#include "support/child_process.h"

namespace {

// Settled moments of the play cycle: the title, the course selection on two courses, the
// race before GO!, the race under way, and the selection again after ESC aborted the race.
const char* const ComparedScript =
    "wait 60\n"
    "shot title\n"
    "click left\n"
    "wait 120\n"
    "shot select\n"
    "move 60 0\n"
    "wait 30\n"
    "shot select_next\n"
    "move -60 0\n"
    "wait 30\n"
    "click left\n"
    "wait 70\n"
    "shot race_ready\n"
    "wait 250\n"
    "shot race_run\n"
    "key ESC\n"
    "wait 150\n"
    "shot select_again\n"
    "quit\n";
const char* const ComparedShots[] = {"title",      "select",   "select_next",
                                     "race_ready", "race_run", "select_again"};

TEST_F(WindowOnDisplay, TheWindowShowsAtEachRetraceWhatTheHeadlessRunShows) {
  fs::path script = root / "compared.script";
  std::ofstream(script) << ComparedScript;
  auto run = [&](const std::string& name, bool headless) {
    const std::string shots = (root / (name + "-shots")).string();
    std::vector<std::string> argv{Executable, "--data",        game_directory(name),
                                  "--script", script.string(), "--shots",
                                  shots,      "--date",        "2026-03-01"};
    std::vector<std::pair<std::string, std::string>> environment{{"TALMORIX_SCORES", ""}};
    if (headless) {
      argv.push_back("--headless");
    } else {
      argv.insert(argv.end(), {"--scale", "1", "--no-grab"});
      environment = window_environment();
    }
    const std::string out = (root / (name + ".out")).string();
    return run_program(argv, environment, out, (root / (name + ".err")).string(), 90);
  };
  ASSERT_EQ(run("headless", true), 3) << what_it_said("headless");
  ASSERT_EQ(run("window", false), 3) << what_it_said("window");
  for (const char* shot : ComparedShots) {
    for (const char* extension : {".png", ".tvram"}) {
      std::string headless = read_text_file((root / "headless-shots" / shot).string() + extension);
      std::string window = read_text_file((root / "window-shots" / shot).string() + extension);
      ASSERT_FALSE(headless.empty()) << shot << extension;
      EXPECT_TRUE(headless == window) << shot << extension << " differs";
    }
  }
}

// The menus from a script, the race steered by real pointer motion (XTest, through xdotool),
// the whole run recorded; the recording replayed headless ends the same way, with the same
// status, the same score file and the same shots at the same retraces. The course is a
// short blank run of its own, so that a skier the pointer left turned a little still
// reaches the goal before the script spells the name.
//
// The pointer's moves come when the host lets xdotool run: on a busy host they stretch over
// many seconds, later into the race or past its end, and a frame may see several of them at
// once or none, so the skier may end the race turned, late or not at all, and the script's
// clicks on the name grid may then meet the race still going. The run always ends (the
// script's last command switches the machine off when the game has not ended through EXIT
// before), and what the test asks holds whichever way it went: the replay ends as the live
// run did, and the live run differs from the same script with the mouse held still.
const char* const SteeredScript =
    "wait 60\n"
    "click left\n"
    "wait 120\n"
    "click left\n"
    "wait 300\n"
    "shot race\n"
    "wait 150\n"
    "shot race_2\n"
    "wait 150\n"
    "shot race_3\n"
    "wait 150\n"
    "shot race_4\n"
    "wait 450\n"
    "shot ranking\n"
    "move 185 35\n"
    "wait 5\n"
    "click left\n"
    "wait 20\n"
    "shot named\n"
    "click left\n"
    "wait 120\n"
    "move 0 60\n"
    "wait 4\n"
    "click left\n"
    "wait 300\n"
    "quit\n";
const char* const SteeredShots[] = {"race", "race_2", "race_3", "race_4", "ranking", "named"};

void make_short_course(const std::string& game) {
  std::ofstream(game + "/TALMORIX.PRF", std::ios::binary) << "SHORT.MAP\r\n";
  std::ofstream map(game + "/SHORT.MAP", std::ios::binary);
  map << "SHORT RUN\r\n";
  for (int row = 0; row < 120; ++row) map << std::string(40, ' ') << "\r\n";
}

// Pointer moves of one dot every 4 ms, two or so a tick of the mouse clock: a long turn to
// the right, twice as long to the left, and right again. The pointer starts where the server
// put it, in the middle of the screen and so of the window (a jump there would be one big
// move).
std::vector<std::string> steering() {
  std::vector<std::string> argv{"xdotool"};
  auto turn = [&argv](int moves, const char* dots) {
    for (int i = 0; i < moves; ++i) {
      argv.insert(argv.end(), {"mousemove_relative", "--", dots, "0", "sleep", "0.004"});
    }
  };
  turn(155, "1");
  turn(310, "-1");
  turn(155, "1");
  return argv;
}

TEST_F(WindowOnDisplay, ARaceSteeredByThePointerReplaysHeadlessToTheSameEnd) {
  if (find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  fs::path script = root / "steered.script";
  std::ofstream(script) << SteeredScript;
  auto headless = [&](const std::string& name, const std::string& game, const std::string& input) {
    return run_program({Executable, "--headless", "--data", game, "--script", input, "--shots",
                        (root / (name + "-shots")).string(), "--date", "2026-03-01"},
                       {{"TALMORIX_SCORES", ""}}, (root / (name + ".out")).string(),
                       (root / (name + ".err")).string(), 90);
  };
  std::string still_game = game_directory("still");
  make_short_course(still_game);
  ASSERT_EQ(headless("still", still_game, script.string()), 0) << what_it_said("still");
  const std::string still = read_text_file(still_game + "/SHORT.SCR");
  ASSERT_FALSE(still.empty());

  std::string live_game = game_directory("live"), replay_game = game_directory("replay");
  make_short_course(live_game);
  make_short_course(replay_game);
  std::string recording = (root / "live.script").string();
  ChildProcess window;
  ASSERT_TRUE(window.start({Executable, "--data", live_game, "--script", script.string(), "--shots",
                            (root / "live-shots").string(), "--date", "2026-03-01", "--scale", "1",
                            "--no-grab", "--record", recording},
                           window_environment(), (root / "live.out").string(),
                           (root / "live.err").string()));
  int status = -1;
  fs::path race = root / "live-shots" / "race.png";
  for (int i = 0; i < 6000 && !fs::exists(race); ++i) {
    ASSERT_FALSE(window.wait(0.01, status)) << "ended early with " << status << "\n"
                                            << what_it_said("live");
  }
  ASSERT_TRUE(fs::exists(race)) << what_it_said("live");
  ASSERT_EQ(run_program(steering(), {{"DISPLAY", display.name()}, {"XAUTHORITY", ""}}, "/dev/null",
                        "/dev/null", 120),
            0);
  ASSERT_TRUE(window.wait(90, status)) << "the window run did not end";
  // Through EXIT (0) or, where the pointer left the race going past the script's clicks,
  // switched off by the script's last command (3).
  ASSERT_TRUE(status == 0 || status == 3) << status << "\n" << what_it_said("live");
  ASSERT_EQ(headless("replay", replay_game, recording), status) << what_it_said("replay");

  const std::string scores = read_text_file(live_game + "/SHORT.SCR");
  if (status == 0) {
    EXPECT_FALSE(scores.empty()) << "the game ended through EXIT without the race's score";
  }
  // The replay ran on a drive of its own, with the score file the run had: it wrote nothing
  // into the game directory, and the ranking it showed is the one the verifier reads.
  EXPECT_EQ(read_text_file(replay_game + "/SHORT.SCR"), "");
  if (status == 0) {
    EXPECT_EQ(run_program({Executable, "--verify", "--data", replay_game, recording}, {},
                          (root / "verify.out").string(), (root / "verify.err").string(), 90),
              0)
        << read_text_file((root / "verify.out").string());
    EXPECT_NE(read_text_file((root / "verify.out").string()).find("SHORT.MAP SHORT RUN"),
              std::string::npos);
  }
  bool steered = scores != still;
  for (const char* shot : SteeredShots) {
    for (const char* extension : {".png", ".tvram"}) {
      std::string live = read_text_file((root / "live-shots" / shot).string() + extension);
      std::string replay = read_text_file((root / "replay-shots" / shot).string() + extension);
      ASSERT_FALSE(live.empty()) << shot << extension;
      EXPECT_TRUE(live == replay) << shot << extension << " differs";
      steered = steered ||
                live != read_text_file((root / "still-shots" / shot).string() + extension);
    }
  }
  // The pointer turned the skier: the run is not the one with the mouse held still.
  EXPECT_TRUE(steered) << "the live run is the still one: the pointer's moves did not count";
}

// The keyboard alone, through the X server (XTest, through xdotool): Space picks START, the
// right arrow held moves the selection's pointer, ESC goes back to the title and ends the
// game there. The recording holds the keys' work as the mouse's button and counts, and
// replays headless to the same end.
TEST_F(WindowOnDisplay, KeysAloneGoThroughTheMenusAndTheRecordingReplaysHeadless) {
  if (find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  std::string recording = (root / "keys.script").string();
  ChildProcess window;
  ASSERT_TRUE(start_window(window, "keys", "wait 1\n", "", {"--scale", "1", "--record", recording}))
      << what_it_said("keys");
  auto xdotool = [&](std::vector<std::string> words) {
    words.insert(words.begin(), "xdotool");
    return run_program(words, {{"DISPLAY", display.name()}, {"XAUTHORITY", ""}}, "/dev/null",
                       "/dev/null", 30);
  };
  auto recorded = [&](const std::string& what) {
    return read_text_file(recording).find(what) != std::string::npos;
  };
  // A key pressed before the window has the focus, or while a screen fades in, goes nowhere:
  // each is pressed again until the recording shows what it did.
  for (int press = 0; press < 20 && !recorded("/L"); ++press) {
    ASSERT_EQ(xdotool({"sleep", "1", "key", "space"}), 0);
  }
  ASSERT_TRUE(recorded("/L")) << read_text_file(recording) << what_it_said("keys");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_EQ(xdotool({"keydown", "Right", "sleep", "0.3", "keyup", "Right"}), 0);
  int status = -1;
  for (int press = 0; press < 20 && !window.wait(1, status); ++press) {
    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
  }
  ASSERT_EQ(status, 0) << "ESC on the title ends the game\n" << what_it_said("keys");
  const std::string text = read_text_file(recording);
  // The arrow's first counts are one a tick (the ramp's start), from whichever tick after a
  // retrace the key went down at.
  auto ramp_starts = [](const std::string& recorded) {
    std::istringstream lines(recorded);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("mouse ", 0) != 0) continue;
      size_t at = 6;
      while (line.compare(at, 4, "0,0 ") == 0) at += 4;
      if (line.compare(at, 7, "1,0 1,0") == 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(ramp_starts(text)) << "the arrow's first ticks\n" << text;
  EXPECT_NE(text.find("hold ESC"), std::string::npos) << text;
  EXPECT_EQ(run_program({Executable, "--headless", "--data", game_directory("keys-replay"),
                         "--script", recording},
                        {}, (root / "keys-replay.out").string(),
                        (root / "keys-replay.err").string(), 90),
            0)
      << what_it_said("keys-replay");
}

// PrintScreen in the window: into the player's pictures directory, or where --shots says;
// each shot is said on standard error with its path.
TEST_F(WindowOnDisplay, PrintScreenWritesIntoThePicturesDirectoryOrTheShotsDirectory) {
  if (find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  struct Case {
    const char* name;
    std::vector<std::string> more;
    fs::path expected;
  };
  const Case cases[] = {
      {"pictures", {"--scale", "1"}, root / "Pictures" / "talmorix-001.png"},
      {"shots",
       {"--scale", "1", "--shots", (root / "chosen").string()},
       root / "chosen" / "talmorix-001.png"},
  };
  for (const Case& c : cases) {
    ChildProcess window;
    ASSERT_TRUE(start_window(window, c.name, "wait 20\n", "", c.more,
                             {{"XDG_PICTURES_DIR", (root / "Pictures").string()}}))
        << what_it_said(c.name);
    // A key pressed before the new window has the focus goes nowhere: pressed again every
    // two seconds until the shot is there (a second shot would be talmorix-002).
    for (int press = 0; press < 15 && !fs::exists(c.expected); ++press) {
      ASSERT_EQ(run_program({"xdotool", "key", "Print"},
                            {{"DISPLAY", display.name()}, {"XAUTHORITY", ""}}, "/dev/null",
                            "/dev/null", 30),
                0);
      for (int i = 0; i < 200 && !fs::exists(c.expected); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    EXPECT_TRUE(fs::exists(c.expected)) << c.name << "\n" << what_it_said(c.name);
    window.signal(SIGTERM);
    int status = -1;
    ASSERT_TRUE(window.wait(10, status));
    EXPECT_NE(what_it_said(c.name).find("shot written to " + c.expected.string()),
              std::string::npos)
        << what_it_said(c.name);
  }
}

TEST_F(WindowOnDisplay, SigintSigtermAndSighupSwitchTheMachineOff) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    std::string name = "signal" + std::to_string(signal_number);
    ChildProcess window;
    ASSERT_TRUE(start_window(window, name, "wait 20\nshot up\n", "up", {"--scale", "1"}))
        << what_it_said(name);
    window.signal(signal_number);
    int status = -1;
    ASSERT_TRUE(window.wait(5, status)) << strsignal(signal_number) << " did not end the run";
    EXPECT_EQ(status, 3) << strsignal(signal_number) << "\n" << what_it_said(name);
  }
}

}  // namespace

// An ESC tap of 5 ms in a race, through the X server: the key goes down and up within one
// retrace or two, and the race, which looks at ESC's key sense once a frame, still sees it
// and aborts, back to the course selection, in each of three races. (Whether a tap falls
// within one retrace depends on the X server's timing; the window's input test holds the
// rule itself.)
TEST_F(WindowOnDisplay, AnEscTapOfAFewMillisecondsAbortsTheRace) {
  if (find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  std::string game = game_directory("tap");
  std::ofstream(game + "/TALMORIX.PRF", std::ios::binary) << "LONG.MAP\r\n";
  {
    std::ofstream map(game + "/LONG.MAP", std::ios::binary);
    map << "LONG RUN\r\n";
    for (int row = 0; row < 1999; ++row) map << std::string(40, ' ') << "\r\n";
  }
  std::string text = "wait 60\nclick left\nwait 120\n";
  for (int race = 1; race <= 3; ++race) {
    const std::string n = std::to_string(race);
    text.append("click left\nwait 300\nshot race").append(n).append("\nwait 150\nshot after");
    text.append(n).append("\nwait 60\n");
  }
  text += "quit\n";
  fs::path script = root / "tap.script";
  std::ofstream(script) << text;
  ChildProcess window;
  ASSERT_TRUE(window.start({Executable, "--data", game, "--script", script.string(), "--shots",
                            shots("tap").string(), "--scale", "1", "--no-grab"},
                           window_environment(), (root / "tap.out").string(),
                           (root / "tap.err").string()));
  int status = -1;
  for (int race = 1; race <= 3; ++race) {
    fs::path shown = shots("tap") / ("race" + std::to_string(race) + ".png");
    for (int i = 0; i < 6000 && !fs::exists(shown); ++i) {
      ASSERT_FALSE(window.wait(0.01, status)) << "ended early with " << status << "\n"
                                              << what_it_said("tap");
    }
    ASSERT_TRUE(fs::exists(shown)) << what_it_said("tap");
    ASSERT_EQ(run_program({"xdotool", "search", "--name", "^Talmorix$", "windowfocus", "--sync",
                           "keydown", "Escape", "sleep", "0.005", "keyup", "Escape"},
                          {{"DISPLAY", display.name()}, {"XAUTHORITY", ""}}, "/dev/null",
                          "/dev/null", 30),
              0);
  }
  ASSERT_TRUE(window.wait(60, status)) << "the window run did not end";
  for (int race = 1; race <= 3; ++race) {
    std::string after =
        read_text_file((shots("tap") / ("after" + std::to_string(race) + ".txt")).string());
    EXPECT_NE(after.find("SELECT THE COURCE"), std::string::npos)
        << "race " << race << " was not aborted by the tap:\n"
        << after;
  }
}
