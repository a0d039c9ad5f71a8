// The game's own icon on its window, for the task bar and the window switcher (on X, the
// _NET_WM_ICON property that SDL sets from it): the 64-pixel icon of the menu entry, which
// the program carries inside itself.
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Window;

struct IconPixels {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;  // 0xAARRGGBB, line by line
};

// The carried icon decoded; false (and no pixels) should it not decode.
bool window_icon_pixels(IconPixels& icon);
// Puts the icon on the window; a window without it is no failure of the game's.
void set_window_icon(SDL_Window* window);
