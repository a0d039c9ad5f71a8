// The window's input as the machine receives it, its first size, and one short windowed run
// on SDL's dummy video driver (no display needed).
#ifdef TALMORIX_HAVE_SDL

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/desktop/host_main.h"
#include "host/picture/monitor.h"
#include "host/window/window.h"
#include "host/window/window_input.h"
#include "host/window/window_timing.h"
#include "platform/face/cpu.h"
#include "support/machine_fixture.h"

namespace {

SDL_Event button_event(bool down, uint8_t button) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  return e;
}

SDL_Event motion_event(int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return e;
}

SDL_Event key_event(bool down, SDL_Keycode code, uint16_t mods = 0, uint8_t repeat = 0) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.type = e.type;
  e.key.keysym.sym = code;
  e.key.keysym.mod = mods;
  e.key.repeat = repeat;
  return e;
}

SDL_Event text_event(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
  return e;
}

std::string typed() {
  const KeyboardState& k = pc98().keyboard;
  std::string s;
  for (int i = 0; i < k.count; ++i) s += char(k.buffer[(k.head + i) % 16]);
  return s;
}

bool esc_held() { return pc98().keyboard.matrix[0] & 1; }

int stops, ctrl_cs;
void on_stop() { ++stops; }
void on_ctrl_c() { ++ctrl_cs; }

class WindowInputTest : public MachineTest {
 protected:
  WindowRequests feed(WindowInput& input, const SDL_Event& event) {
    WindowRequests requests;
    input.handle(event, requests);
    return requests;
  }
  // The moments the machine takes the window's input in, as the window's hooks pass them on.
  void tick(WindowInput& input) { input.on_mouse_tick(++ticks_); }
  void retrace(WindowInput& input) { input.on_retrace(machine_retraces()); }
  // Lets retraces pass on the machine (no hooks are set: nothing is delivered meanwhile).
  void pass_retraces(int n) { machine_advance(n / 56.42 + 0.0001); }

 private:
  uint64_t ticks_ = 0;
};

TEST_F(WindowInputTest, MouseInputWaitsForTheTickAndKeysForTheRetrace) {
  WindowInput input(false, 1.0);
  feed(input, motion_event(4, -2));
  feed(input, button_event(true, SDL_BUTTON_LEFT));
  feed(input, key_event(true, SDLK_ESCAPE));
  feed(input, text_event("q"));
  EXPECT_EQ(pc98().mouse.pending_x, 0);
  EXPECT_FALSE(pc98().mouse.left);
  EXPECT_EQ(typed(), "");
  tick(input);
  EXPECT_EQ(pc98().mouse.pending_x, 4);
  EXPECT_EQ(pc98().mouse.pending_y, -2);
  EXPECT_TRUE(pc98().mouse.left);
  EXPECT_EQ(typed(), "");
  EXPECT_FALSE(esc_held());
  retrace(input);
  EXPECT_EQ(typed(), "\x1bq");
  EXPECT_TRUE(esc_held());
  tick(input);
  EXPECT_EQ(pc98().mouse.pending_x, 4);  // given once
}

TEST_F(WindowInputTest, TheCapturingClickDoesNotReachTheGame) {
  WindowInput input(true, 1.0);
  EXPECT_TRUE(feed(input, button_event(true, SDL_BUTTON_LEFT)).capture);
  input.set_captured(true);
  feed(input, button_event(false, SDL_BUTTON_LEFT));
  tick(input);
  EXPECT_FALSE(pc98().mouse.left);
  EXPECT_FALSE(feed(input, button_event(true, SDL_BUTTON_RIGHT)).capture);
  tick(input);
  EXPECT_TRUE(pc98().mouse.right);
}

TEST_F(WindowInputTest, MotionCountsOnlyWhileCapturedAndKeepsTheFractions) {
  WindowInput input(true, 0.5);
  feed(input, motion_event(10, 10));
  tick(input);
  EXPECT_EQ(pc98().mouse.pending_x, 0);
  input.set_captured(true);
  feed(input, motion_event(3, -3));
  tick(input);
  EXPECT_EQ(pc98().mouse.pending_x, 1);
  EXPECT_EQ(pc98().mouse.pending_y, -1);
  feed(input, motion_event(3, -3));
  tick(input);
  EXPECT_EQ(pc98().mouse.pending_x, 3);
  EXPECT_EQ(pc98().mouse.pending_y, -3);
}

TEST_F(WindowInputTest, WithoutGrabTheMouseGoesStraightToTheGame) {
  WindowInput input(false, 2.0);
  EXPECT_FALSE(feed(input, button_event(true, SDL_BUTTON_LEFT)).capture);
  feed(input, motion_event(4, 1));
  tick(input);
  EXPECT_TRUE(pc98().mouse.left);
  EXPECT_EQ(pc98().mouse.pending_x, 8);
  EXPECT_EQ(pc98().mouse.pending_y, 2);
}

TEST_F(WindowInputTest, AShortPressLastsUntilTheGameCanSeeIt) {
  WindowInput input(false, 1.0);
  feed(input, button_event(true, SDL_BUTTON_LEFT));
  feed(input, button_event(false, SDL_BUTTON_LEFT));  // both before one tick
  tick(input);
  EXPECT_TRUE(pc98().mouse.left);
  pass_retraces(WindowInput::MIN_PRESS_RETRACES - 1);
  tick(input);
  EXPECT_TRUE(pc98().mouse.left);
  pass_retraces(1);
  tick(input);
  EXPECT_FALSE(pc98().mouse.left);
}

TEST_F(WindowInputTest, ALongPressEndsWhenTheButtonGoesUp) {
  WindowInput input(false, 1.0);
  feed(input, button_event(true, SDL_BUTTON_RIGHT));
  tick(input);
  pass_retraces(5);
  feed(input, button_event(false, SDL_BUTTON_RIGHT));
  EXPECT_TRUE(pc98().mouse.right);
  tick(input);
  EXPECT_FALSE(pc98().mouse.right);
}

TEST_F(WindowInputTest, FocusLossLetsGoOfEverything) {
  WindowInput input(true, 1.0);
  input.set_captured(true);
  feed(input, button_event(true, SDL_BUTTON_LEFT));
  feed(input, key_event(true, SDLK_ESCAPE));
  tick(input);
  retrace(input);
  pass_retraces(WindowInput::MIN_PRESS_RETRACES);
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  EXPECT_TRUE(feed(input, focus).release);
  tick(input);
  retrace(input);
  EXPECT_FALSE(pc98().mouse.left);
  EXPECT_FALSE(esc_held());
}

TEST_F(WindowInputTest, KeysReachTheBufferAndTheMatrix) {
  WindowInput input(true, 1.0);
  feed(input, key_event(true, SDLK_ESCAPE));
  retrace(input);
  EXPECT_TRUE(esc_held());
  feed(input, key_event(true, SDLK_ESCAPE, 0, 1));  // the key repeats
  pass_retraces(2);                                 // past the shortest press
  feed(input, key_event(false, SDLK_ESCAPE));
  retrace(input);
  EXPECT_FALSE(esc_held());
  feed(input, key_event(true, SDLK_RETURN));
  feed(input, key_event(false, SDLK_RETURN));
  // Space and X are the mouse's buttons and type nothing.
  feed(input, text_event("aB~\xc3\xa9 xX"));
  retrace(input);
  EXPECT_EQ(typed(), std::string("\x1b\x1b\raB~"));
}

// A tap whose press and release come within one retrace is held for two, so that the race's
// once-a-frame look at ESC sees it.
TEST_F(WindowInputTest, AnEscTapWithinOneRetraceIsHeldForTwo) {
  WindowInput input(true, 1.0);
  feed(input, key_event(true, SDLK_ESCAPE));
  feed(input, key_event(false, SDLK_ESCAPE));
  retrace(input);
  EXPECT_TRUE(esc_held());
  pass_retraces(1);
  retrace(input);
  EXPECT_TRUE(esc_held());
  pass_retraces(1);
  retrace(input);
  EXPECT_FALSE(esc_held());
}

TEST_F(WindowInputTest, HostKeysAskTheWindowAndDoNotReachTheGame) {
  struct Case {
    SDL_Keycode code;
    uint16_t mods;
    bool fullscreen, shot, release;
  };
  const Case cases[] = {
      {SDLK_F11, 0, true, false, false},
      {SDLK_RETURN, KMOD_LALT, true, false, false},
      {SDLK_PRINTSCREEN, 0, false, true, false},
      {SDLK_F10, KMOD_LCTRL, false, false, true},
      {SDLK_F10, 0, false, false, false},
  };
  for (const Case& c : cases) {
    WindowInput input(true, 1.0);
    WindowRequests r = feed(input, key_event(true, c.code, c.mods));
    EXPECT_EQ(r.toggle_fullscreen, c.fullscreen) << c.code;
    EXPECT_EQ(r.shot, c.shot) << c.code;
    EXPECT_EQ(r.release, c.release) << c.code;
    EXPECT_EQ(typed(), "") << c.code;
  }
}

TEST_F(WindowInputTest, PauseAndF12AreStopAndCtrlCIsCtrlC) {
  stops = ctrl_cs = 0;
  dos_setvect(0x06, on_stop);
  dos_setvect(0x23, on_ctrl_c);
  WindowInput input(true, 1.0);
  feed(input, key_event(true, SDLK_PAUSE));
  feed(input, key_event(true, SDLK_F12));
  feed(input, key_event(true, SDLK_F12, 0, 1));  // a repeat is no new stroke
  feed(input, key_event(true, SDLK_c, KMOD_LCTRL));
  feed(input, key_event(true, SDLK_c));
  machine_advance(0.001);
  EXPECT_EQ(stops, 0);  // not before the retrace
  retrace(input);
  machine_advance(0.001);
  EXPECT_EQ(stops, 2);
  EXPECT_EQ(ctrl_cs, 1);
}

TEST_F(WindowInputTest, ClosingTheWindowSwitchesTheMachineOff) {
  WindowInput input(true, 1.0);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  feed(input, quit);
  EXPECT_TRUE(machine_is_off());
}

TEST(WindowScale, TheLargestWholeMultipleThatFitsOrTheOneAskedWhenThatFits) {
  struct Case {
    int requested, width, height, scale;
  };
  const Case cases[] = {{0, 1920, 1080, 2},  {0, 1280, 800, 2},  {0, 1279, 800, 1},
                        {0, 2560, 1600, 4},  {0, 600, 300, 1},   {3, 1920, 1200, 3},
                        {16, 1920, 1080, 2}, {3, 1920, 1080, 2}, {2, 600, 300, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(window_scale(c.requested, c.width, c.height), c.scale)
        << c.requested << " " << c.width << "x" << c.height;
  }
}

TEST(PictureRect, TheLargestWholeMultipleCentredInTheDrawableAndNeverShrunk) {
  struct Case {
    int width, height;
    PictureRect rect;
  };
  const Case cases[] = {
      {640, 400, {0, 0, 640, 400}},
      {1280, 800, {0, 0, 1280, 800}},
      {1920, 1080, {320, 140, 1280, 800}},
      {2560, 1600, {0, 0, 2560, 1600}},  // HiDPI x2
      {3840, 2160, {320, 80, 3200, 2000}},
      {1279, 1000, {319, 300, 640, 400}},
      // Narrower or lower than the picture: its middle at scale 1, cut off evenly.
      {320, 400, {-160, 0, 640, 400}},
      {1000, 300, {180, -50, 640, 400}},
      {639, 399, {0, 0, 640, 400}},
      {500, 300, {-70, -50, 640, 400}},
  };
  for (const Case& c : cases) {
    PictureRect r = picture_rect(c.width, c.height);
    EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}),
              (std::vector<int>{c.rect.x, c.rect.y, c.rect.width, c.rect.height}))
        << c.width << "x" << c.height;
  }
}

// Each pixel of the target is the picture's pixel under it at the scale, for the lines asked
// for; the bars, the lines not asked for and what lies past the target's width are left
// alone.
TEST(PutPictureLines, EachLineWidenedToTheScaleOnlyTheLinesAskedAndClippedToTheTarget) {
  struct Case {
    int width, height, first, last;
  };
  const Case cases[] = {{1280, 800, 0, 400},      {1920, 1200, 17, 301}, {2000, 1250, 0, 400},
                        {2560, 1600, 399, 400},   {500, 300, 0, 400},    {700, 390, 5, 9},
                        {640 * 5, 2000, 100, 102}};
  std::vector<uint32_t> picture(MONITOR_PIXELS);
  for (size_t i = 0; i < picture.size(); ++i)
    picture[i] = static_cast<uint32_t>(i * 2654435761u) | 1;
  for (const Case& c : cases) {
    const int pitch = c.width + 3;  // lines not packed
    std::vector<uint32_t> target(static_cast<size_t>(pitch) * c.height, 0);
    const PictureRect where = picture_rect(c.width, c.height);
    const int scale = where.width / MONITOR_WIDTH;
    put_picture_lines(picture.data(), c.first, c.last, where, target.data(), c.width, c.height,
                      pitch);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < pitch; ++x) {
        const int px = x - where.x, py = y - where.y;
        const bool inside = x < c.width && px >= 0 && px < where.width && py >= 0 &&
                            py < where.height && py / scale >= c.first && py / scale < c.last;
        const uint32_t expected = inside ? picture[static_cast<size_t>(py / scale) * MONITOR_WIDTH +
                                                   static_cast<size_t>(px / scale)]
                                         : 0;
        ASSERT_EQ(target[static_cast<size_t>(y) * pitch + x], expected)
            << c.width << "x" << c.height << " at " << x << "," << y;
      }
    }
  }
}

// A window's image kept up to date by the changed stretches alone, picture after picture, is
// the image of each picture put whole: in both forms of the widening, at every scale, with
// bars, cut by a window smaller than the picture, and for changes of a dot, of a line's ends, of
// whole lines and of none. A line with no stretch marked is put nowhere and costs no columns; one
// with marks reports the columns of the stretches marked; a stretch left unmarked is not written.
TEST(PutMarkedPictureLine, AnImageKeptByTheChangesIsThePictureDrawnWhole) {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{640, 400}, {1280, 800}, {1920, 1200}, {2560, 1600}, {2000, 1250},
                        {700, 450}, {500, 300},  {3200, 2000}, {1920, 1080}};
  std::mt19937 random(25);
  for (const bool wide : {true, false}) {  // the 512-bit form and the 16-byte one
    for (const Size& size : sizes) {
      const int pitch = size.width + 5;
      const PictureRect where = picture_rect(size.width, size.height);
      const bool cut = where.x < 0 || where.x + where.width > size.width;
      std::vector<uint32_t> picture(MONITOR_PIXELS, 0);
      std::vector<uint32_t> kept(static_cast<size_t>(pitch) * size.height, 0);
      std::vector<uint32_t> whole(kept.size(), 0);
      for (int step = 0; step < 7; ++step) {
        std::vector<uint32_t> before = picture;
        if (step == 0) {  // all of it
          for (uint32_t& dot : picture) dot = random() | 1;
        } else if (step == 1) {  // one dot
          picture[123 * MONITOR_WIDTH + 321] ^= 0x10;
        } else if (step == 2) {  // the first and last dots of lines
          for (int y = 0; y < MONITOR_HEIGHT; y += 7) {
            picture[static_cast<size_t>(y) * MONITOR_WIDTH] ^= 1u << 8;
            picture[static_cast<size_t>(y) * MONITOR_WIDTH + MONITOR_WIDTH - 1] ^= 1u << 9;
          }
        } else if (step == 3) {  // nothing
        } else if (step == 4) {  // scattered dots, as objects moving over snow
          for (int i = 0; i < 3000; ++i) picture[random() % MONITOR_PIXELS] = random() | 1;
        } else if (step == 5) {  // whole lines
          for (int y = 390; y < 400; ++y) {
            for (int x = 0; x < MONITOR_WIDTH; ++x)
              picture[static_cast<size_t>(y) * MONITOR_WIDTH + x] = random();
          }
        }
        // The last step changes two dots of a line and marks the stretch of one: the image
        // keeps the other as it was.
        constexpr size_t Unmarked = 200 * MONITOR_WIDTH + 100;
        const bool unmarked = step == 6;
        if (unmarked) {
          picture[Unmarked] ^= 0x20;
          picture[200 * MONITOR_WIDTH + 500] ^= 0x20;
        }
        for (int line = 0; line < MONITOR_HEIGHT; ++line) {
          uint64_t marked = 0;
          for (int x = 0; x < MONITOR_WIDTH; ++x) {
            const size_t at = static_cast<size_t>(line) * MONITOR_WIDTH + static_cast<size_t>(x);
            if (picture[at] != before[at]) marked |= uint64_t{1} << (x / PICTURE_STRETCH);
          }
          if (unmarked && line == 200) marked &= ~(uint64_t{1} << (100 / PICTURE_STRETCH));
          int left = MONITOR_WIDTH, right = 0;
          const bool put = put_marked_picture_line(picture.data(), line, where, kept.data(),
                                                   size.width, size.height, pitch, marked, left,
                                                   right, wide);
          const int top = where.y + line * (where.width / MONITOR_WIDTH);
          const bool seen = top + where.width / MONITOR_WIDTH > 0 && top < size.height;
          ASSERT_EQ(put, marked != 0 && seen)
              << size.width << "x" << size.height << " line " << line << " wide " << wide;
          if (!put) {
            EXPECT_EQ(left, MONITOR_WIDTH);
            EXPECT_EQ(right, 0);
            continue;
          }
          if (!cut) {  // no wider than the stretches marked
            EXPECT_EQ(left, std::countr_zero(marked) * PICTURE_STRETCH);
            EXPECT_EQ(right, static_cast<int>(std::bit_width(marked)) * PICTURE_STRETCH);
          } else {
            EXPECT_EQ(left, 0);
            EXPECT_EQ(right, MONITOR_WIDTH);
          }
        }
        std::vector<uint32_t> expected = picture;
        if (unmarked && !cut) expected[Unmarked] = before[Unmarked];  // a cut line goes whole
        put_picture_lines(expected.data(), 0, MONITOR_HEIGHT, where, whole.data(), size.width,
                          size.height, pitch);
        ASSERT_EQ(kept, whole) << size.width << "x" << size.height << " step " << step << " wide "
                               << wide;
      }
    }
  }
}

int idle_forever(int, char**) {
  for (;;) cpu_idle();
}

TEST(WindowRun, AScriptPlaysInTheWindowAndQuitEndsIt) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::random_device seed;
  std::filesystem::path root = std::filesystem::temp_directory_path() /
                               ("talmorix-window-" + std::to_string(seed()) + std::to_string(seed()));
  std::filesystem::create_directories(root);
  setenv("XDG_CONFIG_HOME", root.c_str(), 1);  // no settings file of the tester's
  std::ofstream(root / "s.txt") << "wait 5\nshot w\nquit\n";
  std::vector<std::string> words{"talmorix", "--data", root.string(), "--script",
                                 (root / "s.txt").string(), "--shots", root.string()};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  EXPECT_EQ(host_main(int(argv.size()), argv.data(), idle_forever), MACHINE_OFF);
  EXPECT_EQ(machine_retraces(), 5u);
  EXPECT_EQ(std::filesystem::file_size(root / "w.tvram"), 8000u);
  std::filesystem::remove_all(root);
}

// The moments at which the window ran the machine's hooks.
class HookTimes : public WindowTimingObserver {
 public:
  void event_taken(const SDL_Event&, TimePoint) override {}
  void mouse_handed(uint64_t, TimePoint when) override { times.push_back(when); }
  void retrace_passed(uint64_t retrace, bool, TimePoint when) override {
    times.push_back(when);
    if (retrace == 60) from = times.size();
  }
  void presented(uint64_t, TimePoint) override {}
  void hook_pumped(TimePoint) override { pumps_after += from > 0; }
  std::vector<TimePoint> times;
  size_t from = 0;  // the first hook past a second of a still picture
  int pumps_after = 0;
};

// A still picture with no input: the mouse clock's ticks run together at the retrace, and
// after a second the retraces four at a time, so the window wakes about 14 times a second
// where it woke at each of the 176 hooks. A wake is a gap of 5 ms or more between two hooks
// (a busy host only ever bunches them more). The hooks that run together after a wake find
// the window's events taken as the wait ended, and do not ask the window system again.
TEST(WindowRun, AStillPictureWakesTheWindowAtEveryFourthRetrace) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::random_device seed;
  std::filesystem::path root =
      std::filesystem::temp_directory_path() /
      ("talmorix-window-" + std::to_string(seed()) + std::to_string(seed()));
  std::filesystem::create_directories(root);
  setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  std::ofstream(root / "s.txt") << "wait 172\nquit\n";
  std::vector<std::string> words{"talmorix", "--data", root.string(), "--script",
                                 (root / "s.txt").string()};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  HookTimes hooks;
  set_window_timing_observer(&hooks);
  EXPECT_EQ(host_main(int(argv.size()), argv.data(), idle_forever), MACHINE_OFF);
  set_window_timing_observer(nullptr);
  std::filesystem::remove_all(root);
  ASSERT_GT(hooks.from, 0u);
  int wakes = 0;
  for (size_t i = hooks.from; i < hooks.times.size(); ++i) {
    wakes += hooks.times[i] - hooks.times[i - 1] >= std::chrono::milliseconds(5);
  }
  const size_t hooks_after = hooks.times.size() - hooks.from;
  EXPECT_GT(hooks_after, 300u);  // 112 retraces and 238 ticks
  EXPECT_LE(wakes, 40) << "of " << hooks_after << " hooks";
  EXPECT_LE(hooks.pumps_after, wakes) << "of " << hooks_after << " hooks";
}

}  // namespace

#endif  // TALMORIX_HAVE_SDL
