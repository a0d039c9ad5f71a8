// Races with no mouse: a player who holds the arrow keys, Space and ESC (or a gamepad's stick,
// D-pad, A and Start through SDL's virtual joystick) as the screen asks, through the window's
// own input, goes from the title through every shipped course to its goal, the name grid
// and back to the title. The recording of such a run replays as a plain script of mouse
// reports to the same time and the same score file.
#ifdef TALMORIX_HAVE_SDL

#include <SDL.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "host/options/options.h"
#include "host/script/record.h"
#include "host/window/window_input.h"
#include "scenarios/game_run.h"
#include "scenarios/hand_player.h"

namespace fs = std::filesystem;

namespace {

// What the player's hands do to the window's input when what they hold changes.
class Hands {
 public:
  virtual ~Hands() = default;
  virtual void give(const HandControls& now, WindowInput& input) = 0;
  // SDL's own events, where the hands reach the input through them.
  virtual void pump(WindowInput&) {}

 protected:
  static void feed(WindowInput& input, const SDL_Event& event) {
    WindowRequests ignored;
    input.handle(event, ignored);
  }
};

class KeyHands : public Hands {
 public:
  void give(const HandControls& now, WindowInput& input) override {
    key(input, last_.left, now.left, SDLK_LEFT);
    key(input, last_.right, now.right, SDLK_RIGHT);
    key(input, last_.up, now.up, SDLK_UP);
    key(input, last_.down, now.down, SDLK_DOWN);
    key(input, last_.primary, now.primary, SDLK_SPACE);
    key(input, last_.secondary, now.secondary, SDLK_x);
    key(input, last_.esc, now.esc, SDLK_ESCAPE);
    last_ = now;
  }

 private:
  static void key(WindowInput& input, bool before, bool now, SDL_Keycode code) {
    if (before == now) return;
    SDL_Event event{};
    event.type = now ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.type = event.type;
    event.key.keysym.sym = code;
    feed(input, event);
  }
  HandControls last_;
};

// A virtual joystick in the game controller layout: SDL maps its buttons and axes to the
// controller's of the same numbers. The race is steered by the stick, the menus by the D-pad.
class PadHands : public Hands {
 public:
  bool attach(std::string& problem) {
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
    if (joystick_ == nullptr) problem = SDL_GetError();
    return joystick_ != nullptr;
  }
  // The pad pulled out.
  void detach() {
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    SDL_JoystickDetachVirtual(index_);
  }
  ~PadHands() override {
    if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
  }

  void give(const HandControls& now, WindowInput&) override {
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX,
                               static_cast<Sint16>(now.left    ? -32768
                                                   : now.right ? 32767
                                                               : 0));
    button(SDL_CONTROLLER_BUTTON_DPAD_UP, now.up);
    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, now.down);
    button(SDL_CONTROLLER_BUTTON_A, now.primary);
    button(SDL_CONTROLLER_BUTTON_B, now.secondary);
    button(SDL_CONTROLLER_BUTTON_START, now.esc);
  }
  void pump(WindowInput& input) override {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) feed(input, event);
  }

 private:
  void button(int which, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, which, down ? 1 : 0);
  }
  SDL_Joystick* joystick_ = nullptr;
  int index_ = -1;
};

// The machine's hooks: the player looks at each retrace, the hands act, and the window's
// input hands over what came at the tick and the retrace, as the window does.
class HandHooks : public HostHooks {
 public:
  HandHooks(HandPlayer& player, Hands& hands) : player_(player), hands_(hands) {}
  void on_retrace(uint64_t k) override {
    hands_.give(player_.look(k), input_);
    hands_.pump(input_);
    input_.on_retrace(k);
    // A visit takes a few thousand retraces (the longest course about 10000); far past that, the
    // player is lost.
    if (k > 30000) machine_power_off();
  }
  void on_mouse_tick(uint64_t j) override {
    hands_.pump(input_);
    input_.on_mouse_tick(j);
  }

 private:
  HandPlayer& player_;
  Hands& hands_;
  WindowInput input_{false, 1.0};
};

std::map<std::string, std::string> score_files(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".SCR")
      files[entry.path().filename()] = read_file(entry.path());
  }
  return files;
}

// One visit of course `course` played by `hands`, recorded, and the recording replayed; the
// race's time ("" when the test failed before it).
std::string play_and_replay(int course, Hands& hands, const std::string& what) {
  fs::path live = fresh_directory(what + "-live");
  fs::path again = fresh_directory(what + "-replay");
  copy_shipped_game_data(live);
  copy_shipped_game_data(again);
  fs::path recording = live / "recording.script";

  HandPlayer player(course);
  HandHooks hooks(player, hands);
  RecordingHooks recorder(&hooks);
  recorder.set_shipped_directory(build_directory().string());
  HostOptions options = default_options(live.string(), DosDate{2026, 12, 24});
  std::string problem;
  if (!recorder.open(recording.string(), options, problem)) {
    ADD_FAILURE() << problem;
    return "";
  }
  GameRun run = run_game(live, &recorder);
  if (!recorder.finish(run.status, problem)) {
    ADD_FAILURE() << problem;
    return "";
  }

  const std::string map = shipped_maps()[static_cast<size_t>(course)];
  EXPECT_EQ(player.fault(), "") << map;
  EXPECT_TRUE(player.finished()) << map << " was not finished";
  EXPECT_EQ(run.status, 0) << map << ": the game did not end at the title by ESC\n" << run.err;
  std::printf("%s by %s: %s%s\n", map.c_str(), what.c_str(), player.time().c_str(),
              player.placed() ? ", a place in the ranking" : "");

  // The recordings kept in the tree (bench/data/) are made here:
  // TALMORIX_KEEP_RECORDINGS=DIR test_scenarios --gtest_filter='*KeySteered*' leaves each in DIR.
  if (const char* keep = std::getenv("TALMORIX_KEEP_RECORDINGS");
      keep != nullptr && *keep != '\0') {
    std::string name = shipped_maps()[static_cast<size_t>(course)];
    name = name.substr(0, name.find('.'));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    fs::copy_file(recording, fs::path(keep) / (name + ".recording"),
                  fs::copy_options::overwrite_existing);
  }
  GameRun replay = run_game_script(again, read_file(recording));
  EXPECT_EQ(replay.status, run.status) << map;
  EXPECT_EQ(race_clock_text(), player.time()) << map << ": the replay's time";
  std::map<std::string, std::string> live_scores = score_files(live);
  EXPECT_EQ(score_files(again), live_scores) << map;
  if (player.placed()) {
    EXPECT_FALSE(live_scores.empty()) << map;
  }
  fs::remove_all(live);
  fs::remove_all(again);
  return player.time();
}

class KeySteered : public ::testing::TestWithParam<int> {};

// The keys player's time is the course's par, which docs/courses.md gives.
TEST_P(KeySteered, ThePlayerReachesTheGoalInTheParAndTheRecordingReplaysToTheSameTimeAndScores) {
  KeyHands hands;
  std::string time = play_and_replay(GetParam(), hands, "keys");
  const std::string map = shipped_maps()[static_cast<size_t>(GetParam())];
  EXPECT_EQ(time, documented_par(map)) << map << ": the par in docs/courses.md";
}

INSTANTIATE_TEST_SUITE_P(EveryShippedCourse, KeySteered,
                         ::testing::Range(0, static_cast<int>(shipped_maps().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           std::string name = shipped_maps()[static_cast<size_t>(info.param)];
                           return name.substr(0, name.find('.'));
                         });

// SDL with no display of its own (the dummy video driver) and its game controllers.
class PadSteered : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  }
  void TearDown() override { SDL_Quit(); }
};

TEST_F(PadSteered, APlayerWithOnlyAVirtualGamepadRacesToTheGoalAndBackToTheTitle) {
  PadHands hands;
  std::string problem;
  ASSERT_TRUE(hands.attach(problem)) << problem;
  play_and_replay(0, hands, "pad");
}

// Hot-plug: a pad plugged in while the input runs is opened from its event, one pulled out
// while it holds a button and a direction lets go of them, and one plugged in again steers.
TEST_F(PadSteered, APadPluggedInLaterSteersAndOnePulledOutLetsGo) {
  machine_reset(MachineConfig{});
  WindowInput input(false, 1.0);
  uint64_t ticks = 0;
  auto tick = [&] {
    SDL_Event event;
    WindowRequests ignored;
    while (SDL_PollEvent(&event) != 0) input.handle(event, ignored);
    input.on_mouse_tick(++ticks);
  };
  for (int plugged = 0; plugged < 2; ++plugged) {
    PadHands hands;
    std::string problem;
    ASSERT_TRUE(hands.attach(problem)) << problem;
    tick();  // the pad's arrival
    HandControls held;
    held.primary = held.right = true;
    hands.give(held, input);
    int before = pc98().mouse.pending_x;
    tick();
    EXPECT_TRUE(pc98().mouse.left) << "plugged in " << plugged + 1 << " times";
    EXPECT_EQ(pc98().mouse.pending_x - before, MouseAdapter::DEFAULT_KEY_RATE);
    hands.detach();
    machine_advance(1.0);  // past the shortest press
    tick();
    before = pc98().mouse.pending_x;
    tick();
    EXPECT_FALSE(pc98().mouse.left) << "the pad pulled out let go of A";
    EXPECT_EQ(pc98().mouse.pending_x, before) << "and of the stick";
  }
}

}  // namespace

#endif  // TALMORIX_HAVE_SDL
