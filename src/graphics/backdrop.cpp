/*
 * Paints three bands that meet edge to edge: 106 + 75 + 19 = 200, the visible lines.
 */
#include "graphics/backdrop.h"

#include "graphics/fill.h"

void draw_menu_backdrop() {
  fill_band(0, 106, 5, 0xFF);
  fill_band(106, 75, 7, 0xFF);
  fill_band(181, 19, 0, 0xFF);
}
