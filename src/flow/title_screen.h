// The title screen: the logo, the credits and the START / EXIT menu.
#pragma once

#include <cstdint>

int16_t run_title_screen();  // 0 START, 1 EXIT, -1 when a button ended it before a highlight
