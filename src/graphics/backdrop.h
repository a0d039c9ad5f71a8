// The backdrop of the menus that follow a race: sky, snow and the dark strip below, the
// bands of the race's own picture without the course.
#pragma once

void draw_menu_backdrop();
