// What an X display shows, asked of the server itself: the screen's pixels and the windows
// on it, so that a test sees what a player would, whatever the program says it drew.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScreenImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, line by line
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The whole screen of `display` (":N"); false when it cannot be read.
bool capture_screen(const std::string& display, ScreenImage& image);
// The image as a binary PPM file, for a person to look at when a test fails.
void write_ppm(const std::string& path, const ScreenImage& image);

struct ShownWindow {
  unsigned long id;
  int x, y, width, height;
};
// The windows shown on the root window (without a window manager: the programs' own).
std::vector<ShownWindow> shown_windows(const std::string& display);

// A window's property of 32-bit items (CARDINAL), each in the low 32 bits of its element as
// Xlib gives them; empty when the window has none.
std::vector<uint32_t> window_cardinals(const std::string& display, unsigned long window,
                                       const char* property);

// Gives the input focus to the root window, as another client taking it would: the windows
// of the programs lose it. False when the display cannot be reached.
bool focus_root(const std::string& display);
