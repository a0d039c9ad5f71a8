// The scene every race frame stands on and that the menus after a race show without the
// course: sky above, the snow from the course's far end down to its near end, a dark strip
// below that covers what reaches past the snow.
#pragma once

#include <cstdint>

constexpr int16_t SKY_COLOUR = 5;
constexpr int16_t SNOW_COLOUR = 7;
constexpr int16_t STRIP_COLOUR = 0;
constexpr int16_t SNOW_TOP = 106;     // where the course's far end (depth 600) lies
constexpr int16_t SNOW_BOTTOM = 180;  // the last line of snow
constexpr int16_t STRIP_TOP = 181;    // where the course's near end (depth 0) lies

// The three bands, over the whole drawing page's picture.
void draw_menu_backdrop();
