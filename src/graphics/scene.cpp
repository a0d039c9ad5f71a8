// The scene's three bands for the menus.
#include "graphics/scene.h"

#include "graphics/display.h"
#include "graphics/fill.h"

void draw_menu_backdrop() {
  fill_band(Line{0}, SNOW_TOP, SKY_COLOUR, SOLID);
  fill_band(Line{SNOW_TOP}, STRIP_TOP - SNOW_TOP, SNOW_COLOUR, SOLID);
  fill_band(Line{STRIP_TOP}, VISIBLE_LINES - STRIP_TOP, STRIP_COLOUR, SOLID);
}
