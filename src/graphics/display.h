// The graphics screen as a whole: the mode every screen uses, the two pages, and the clears.
#pragma once

#include <cstdint>

#include "platform/face/pc98.h"

// Plane windows (PLANE_B ... PLANE_I): with the GRCG on, an access at PLANE_B reaches all four
// planes.
constexpr int16_t LAST_VISIBLE_LINE = VISIBLE_LINES - 1;
constexpr int16_t LAST_PIXEL = BYTES_PER_LINE * DOTS_PER_BYTE - 1;  // 639

void graphics_startup();
void graphics_shutdown();
void clear_both_pages();
void clear_page();
void clear_visible();
// The clear family's two members that no screen uses, as the original has them: lines
// 200..399 only, and only the planes whose bit the colour has.
void clear_hidden_lines();
void clear_planes(int16_t colour);
void show_page(int16_t page);
void draw_to_page(int16_t page);
void graphics_bios(uint8_t function);
void set_graphics_mode(uint8_t mode);
void set_work_area_flag();
void clear_work_area_flag();
