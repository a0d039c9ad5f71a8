// The window as the X window system treats it, on a bare X server (no window manager): a
// window destroyed by another client, a connection killed and a server gone each switch the
// machine off; full screen covers the display with the picture laid out for it; a scale too
// large for the screen takes the largest that fits; a window smaller than the picture shows
// its middle, dot for dot. What the screen shows is read back from the server.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <png.h>

#include <cstring>

#include "display_fixture.h"
#include "support/child_process.h"
#include "x_screen.h"

namespace {

// The title screen, which stays as it is until the mouse moves.
const char* const TitleScript = "wait 60\nshot title\n";

// A screen wider than two pictures are and less than three, so that full screen takes
// scale 2 with black bars on every side.
class WindowSystem : public WindowOnDisplay {
 protected:
  WindowSystem() {
    display_width = 1400;
    display_height = 900;
  }

  // The one window the program shows.
  bool the_window(ShownWindow& window) const {
    std::vector<ShownWindow> windows = shown_windows(display.name());
    if (windows.size() != 1) return false;
    window = windows[0];
    return true;
  }

  // Waits up to 10 s for the window to be at x, y and width x height.
  bool window_becomes(int x, int y, int width, int height, ShownWindow& window) const {
    for (int i = 0; i < 1000; ++i) {
      if (the_window(window) && window.x == x && window.y == y && window.width == width &&
          window.height == height) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // The screen once it holds still (two looks 0.2 s apart alike) and is not all black.
  ScreenImage settled_screen() const {
    ScreenImage last, now;
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (!capture_screen(display.name(), now)) continue;
      bool lit = false;
      for (uint32_t pixel : now.pixels) lit = lit || pixel != 0;
      if (lit && now.pixels == last.pixels) return now;
      last = now;
    }
    return now;
  }

  // Waits up to 10 s for the screen to show `expected`; the last look is left in `seen`.
  bool screen_becomes(const std::function<bool(const ScreenImage&)>& expected,
                      ScreenImage& seen) const {
    for (int i = 0; i < 100; ++i) {
      if (capture_screen(display.name(), seen) && expected(seen)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  int xdotool(const std::vector<std::string>& words) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), words.begin(), words.end());
    return run_program(argv, {{"DISPLAY", display.name()}, {"XAUTHORITY", ""}}, "/dev/null",
                       "/dev/null", 30);
  }

  void SetUp() override {
    WindowOnDisplay::SetUp();
    if (!IsSkipped() && find_program("xdotool").empty()) GTEST_SKIP() << "no xdotool";
  }

  void shows_the_shots(int scale);
};

// The monitor's 640 x 400 picture as the screen shows it at `scale` with its top left at
// x, y: false when it is not there whole, each dot a square of scale x scale alike pixels.
bool picture_at(const ScreenImage& screen, int x, int y, int scale, ScreenImage& picture) {
  if (x < 0 || y < 0 || x + 640 * scale > screen.width || y + 400 * scale > screen.height) {
    return false;
  }
  picture.width = 640;
  picture.height = 400;
  picture.pixels.assign(640 * 400, 0);
  for (int py = 0; py < 400 * scale; ++py) {
    for (int px = 0; px < 640 * scale; ++px) {
      uint32_t pixel = screen.at(x + px, y + py);
      uint32_t& dot = picture.pixels[static_cast<size_t>(py / scale) * 640 + px / scale];
      if (px % scale == 0 && py % scale == 0) {
        dot = pixel;
      } else if (pixel != dot) {
        return false;
      }
    }
  }
  return true;
}

// Whether every pixel of the screen outside x, y, width x height is black.
bool black_around(const ScreenImage& screen, int x, int y, int width, int height) {
  for (int sy = 0; sy < screen.height; ++sy) {
    for (int sx = 0; sx < screen.width; ++sx) {
      bool inside = sx >= x && sx < x + width && sy >= y && sy < y + height;
      if (!inside && screen.at(sx, sy) != 0) return false;
    }
  }
  return true;
}

TEST_F(WindowSystem, AWindowDestroyedAConnectionKilledAndAServerGoneSwitchTheMachineOff) {
  struct Case {
    const char* name;
    std::function<void()> end;
    const char* said;
  };
  const Case cases[] = {
      {"windowclose",
       [&] {
         xdotool({"search", "--name", "^Talmorix$", "windowclose"});
       },
       "the window was destroyed"},
      {"windowkill",
       [&] {
         xdotool({"search", "--name", "^Talmorix$", "windowkill"});
       },
       "the connection to the display is lost"},
      // Last: the display is gone after it.
      {"server", [&] { display.stop(); }, "the connection to the display is lost"},
  };
  for (const Case& c : cases) {
    ChildProcess window;
    ASSERT_TRUE(start_window(window, c.name, "wait 20\nshot up\n", "up", {"--scale", "1"}))
        << c.name << "\n"
        << what_it_said(c.name);
    std::ofstream(root / c.name / "BUNNY.SCR", std::ios::binary) << "OLD\r\n";
    c.end();
    int status = -1;
    ASSERT_TRUE(window.wait(10, status)) << c.name << " did not end the run";
    EXPECT_EQ(status, 3) << c.name << "\n" << what_it_said(c.name);
    EXPECT_NE(what_it_said(c.name).find(c.said), std::string::npos) << what_it_said(c.name);
    EXPECT_EQ(read_text_file((root / c.name / "BUNNY.SCR").string()), "OLD\r\n") << c.name;
  }
}

// F11 on a bare X server: the window itself covers the screen, and the picture is laid out
// for the size it has, centred at scale 2; F11 again gives the window back its place and
// size. Started full screen, the window is the same.
TEST_F(WindowSystem, FullScreenWithoutAWindowManagerCoversTheScreenWithThePictureCentred) {
  const int windowed_x = (1400 - 640) / 2, windowed_y = (900 - 400) / 2;
  ChildProcess window;
  ASSERT_TRUE(start_window(window, "toggled", TitleScript, "title", {"--scale", "1"}))
      << what_it_said("toggled");
  ShownWindow shown{};
  ASSERT_TRUE(window_becomes(windowed_x, windowed_y, 640, 400, shown));
  const ScreenImage windowed = settled_screen();
  ScreenImage title, picture, seen;
  ASSERT_TRUE(picture_at(windowed, windowed_x, windowed_y, 1, title));
  ASSERT_TRUE(black_around(windowed, windowed_x, windowed_y, 640, 400));
  // Full screen: scale 2, in the middle of the screen, black around.
  auto full_screen = [&](const ScreenImage& s) {
    return picture_at(s, 60, 50, 2, picture) && picture.pixels == title.pixels &&
           black_around(s, 60, 50, 1280, 800);
  };

  ASSERT_EQ(xdotool({"key", "F11"}), 0);
  ASSERT_TRUE(window_becomes(0, 0, 1400, 900, shown))
      << "the window is at " << shown.x << "," << shown.y << " " << shown.width << "x"
      << shown.height;
  EXPECT_TRUE(screen_becomes(full_screen, seen))
      << "full screen does not show the picture at scale 2 in the middle";
  if (HasFailure()) write_ppm((root / "full.ppm").string(), seen);

  ASSERT_EQ(xdotool({"key", "F11"}), 0);
  ASSERT_TRUE(window_becomes(windowed_x, windowed_y, 640, 400, shown));
  EXPECT_TRUE(screen_becomes([&](const ScreenImage& s) { return s.pixels == windowed.pixels; },
                             seen));
  if (HasFailure()) write_ppm((root / "windowed-again.ppm").string(), seen);

  window.signal(SIGTERM);
  int status = -1;
  ASSERT_TRUE(window.wait(10, status));
  ChildProcess started_full;
  ASSERT_TRUE(start_window(started_full, "full", TitleScript, "title", {"--fullscreen"}))
      << what_it_said("full");
  ASSERT_TRUE(window_becomes(0, 0, 1400, 900, shown));
  EXPECT_TRUE(screen_becomes(full_screen, seen))
      << "started full screen, the picture is not at scale 2 in the middle";
}

// --scale 16 (10240 x 6400) on a screen of 1400 x 900 takes scale 2 and says so; a window
// made smaller than one picture shows the picture's middle at scale 1.
TEST_F(WindowSystem, AScaleTooLargeTakesTheLargestThatFitsAndASmallWindowShowsTheMiddle) {
  ChildProcess window;
  ASSERT_TRUE(start_window(window, "large", TitleScript, "title", {"--scale", "16"}))
      << what_it_said("large");
  ShownWindow shown{};
  ASSERT_TRUE(window_becomes((1400 - 1280) / 2, (900 - 800) / 2, 1280, 800, shown))
      << shown.width << "x" << shown.height;
  EXPECT_NE(what_it_said("large").find("--scale 16 (a window of 10240 x 6400) does not fit"),
            std::string::npos)
      << what_it_said("large");
  ScreenImage title, seen;
  ASSERT_TRUE(picture_at(settled_screen(), shown.x, shown.y, 2, title));

  ASSERT_EQ(xdotool({"search", "--name", "^Talmorix$", "windowsize", "500", "300"}), 0);
  ASSERT_TRUE(window_becomes(shown.x, shown.y, 500, 300, shown));
  // The picture's dots 70..569 of its lines 50..349, one pixel each.
  EXPECT_TRUE(screen_becomes(
      [&](const ScreenImage& s) {
        for (int y = 0; y < 300; ++y) {
          for (int x = 0; x < 500; ++x) {
            if (s.at(shown.x + x, shown.y + y) != title.at(x + 70, y + 50)) return false;
          }
        }
        return black_around(s, shown.x, shown.y, 500, 300);
      },
      seen))
      << "a window of 500 x 300 does not show the middle of the picture dot for dot";
  if (HasFailure()) write_ppm((root / "small.ppm").string(), seen);
}

// The settings file gives the window its size; the command line wins over it.
TEST_F(WindowSystem, TheSettingsFileSizesTheWindowAndTheCommandLineWinsOverIt) {
  fs::create_directories(root / "config" / "talmorix");
  std::ofstream(root / "config" / "talmorix" / "talmorix.conf") << "scale = 1\n";
  struct Case {
    const char* name;
    std::vector<std::string> more;
    int width, height;
  };
  const Case cases[] = {{"set", {}, 640, 400}, {"over", {"--scale", "2"}, 1280, 800}};
  for (const Case& c : cases) {
    ChildProcess window;
    ASSERT_TRUE(start_window(window, c.name, TitleScript, "title", c.more)) << what_it_said(c.name);
    ShownWindow shown{};
    EXPECT_TRUE(window_becomes((1400 - c.width) / 2, (900 - c.height) / 2, c.width, c.height,
                               shown))
        << c.name << ": " << shown.width << "x" << shown.height;
    window.signal(SIGTERM);
    int status = -1;
    ASSERT_TRUE(window.wait(10, status));
  }
}

}  // namespace

namespace {

// A PNG file's pixels as 0xAARRGGBB; empty when it does not read.
std::vector<uint32_t> png_argb(const std::string& path, uint32_t& width, uint32_t& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint32_t> pixels;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return pixels;
  image.format = PNG_FORMAT_ARGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) return pixels;
  width = image.width;
  height = image.height;
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
    pixels.push_back(static_cast<uint32_t>(bytes[i]) << 24 | bytes[i + 1] << 16 |
                     bytes[i + 2] << 8 | bytes[i + 3]);
  }
  return pixels;
}

TEST_F(WindowSystem, TheWindowCarriesTheGamesOwnIcon) {
  ChildProcess window;
  ASSERT_TRUE(start_window(window, "icon", TitleScript, "title", {"--scale", "1"}))
      << what_it_said("icon");
  ShownWindow shown{};
  ASSERT_TRUE(the_window(shown));
  std::vector<uint32_t> icon = window_cardinals(display.name(), shown.id, "_NET_WM_ICON");
  window.signal(SIGTERM);
  int status = -1;
  EXPECT_TRUE(window.wait(10, status));
  ASSERT_GE(icon.size(), 2u) << "the window has no _NET_WM_ICON";
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> packaged =
      png_argb(TALMORIX_BINARY_DIR "/packaging/icons/64x64/talmorix.png", width, height);
  ASSERT_FALSE(packaged.empty()) << "the build's 64-pixel icon does not read";
  EXPECT_EQ(icon[0], width);
  EXPECT_EQ(icon[1], height);
  EXPECT_TRUE(std::vector<uint32_t>(icon.begin() + 2, icon.end()) == packaged)
      << "the window's icon is not the menu entry's";
}

// The title and the course selection after it, a shot of each: the selection replaces the
// title line by line, so that the window sends only the lines that changed.
const char* const TwoScreensScript =
    "wait 60\nshot title\nwait 30\nclick left\nwait 60\nshot select\n";

// What the screen shows of the window at `scale` becomes each shot's picture, dot for dot:
// the picture goes through the window's own shared-memory image, or, where the server has
// no shared memory, through SDL's image.
void WindowSystem::shows_the_shots(int scale) {
  const std::string name = "scale" + std::to_string(scale);
  ChildProcess window;
  ASSERT_TRUE(start_window(window, name, TwoScreensScript, "title",
                           {"--scale", std::to_string(scale)}))
      << what_it_said(name);
  ShownWindow shown{};
  ASSERT_TRUE(window_becomes((1400 - 640 * scale) / 2, (900 - 400 * scale) / 2, 640 * scale,
                             400 * scale, shown));
  for (const char* shot : {"title", "select"}) {
    const fs::path path = shots(name) / (std::string(shot) + ".png");
    for (int i = 0; i < 1000 && !fs::exists(path); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> expected = png_argb(path.string(), width, height);
    ASSERT_EQ(expected.size(), 640u * 400u) << path;
    for (uint32_t& pixel : expected) pixel &= 0xFFFFFFu;
    ScreenImage picture, seen;
    EXPECT_TRUE(screen_becomes(
        [&](const ScreenImage& s) {
          return picture_at(s, shown.x, shown.y, scale, picture) && picture.pixels == expected;
        },
        seen))
        << "at scale " << scale << " the screen does not show the " << shot << " shot";
    if (HasFailure()) {
      write_ppm((root / (name + "-" + shot + ".ppm")).string(), seen);
      break;
    }
  }
  window.signal(SIGTERM);
  int status = -1;
  EXPECT_TRUE(window.wait(10, status));
}

TEST_F(WindowSystem, TheScreenShowsTheShotsPictureAtScalesOneAndTwo) {
  for (int scale : {1, 2}) shows_the_shots(scale);
}

class WindowSystemWithoutSharedMemory : public WindowSystem {
 protected:
  WindowSystemWithoutSharedMemory() { server_options = {"-extension", "MIT-SHM"}; }
};

TEST_F(WindowSystemWithoutSharedMemory, TheScreenShowsTheShotsPictureAtScalesOneAndTwo) {
  for (int scale : {1, 2}) shows_the_shots(scale);
}

}  // namespace
