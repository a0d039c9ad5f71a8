// The title screen: the logo, the credits and the START / EXIT menu.
#pragma once

#include <cstdint>

constexpr int16_t TITLE_START = 0;
constexpr int16_t TITLE_EXIT = 1;
constexpr int16_t TITLE_NO_CHOICE = -1;  // a button ended it before anything was highlighted

int16_t run_title_screen();
