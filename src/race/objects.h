// Course objects: live slots, perspective projection, the per-frame draw list and the figures.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/fill.h"
#include "race/course_kinds.h"

constexpr int OBJECT_SLOTS = 100;

struct ObjectSlot {
  int16_t active;
  int16_t x;
  int16_t depth;
  const Shape* shape;
};

struct DrawItem {
  int16_t screen_x;
  int16_t screen_y;
  int16_t scale;
  const Shape* shape;
};

extern ObjectSlot object_slots[OBJECT_SLOTS];
extern DrawItem draw_list[OBJECT_SLOTS];
extern uint16_t draw_count;
extern uint16_t draw_skip;
// The figure of each kind, as spawn_object looks it up.
inline constexpr std::array<const Shape*, OBJECT_KINDS> kind_shapes = [] {
  std::array<const Shape*, OBJECT_KINDS> shapes{};
  for (int k = 0; k < OBJECT_KINDS; ++k) shapes[k] = CourseKinds[k].shape;
  return shapes;
}();

// What spawn_object, project and add_draw_item report, as the original's callers take them.
constexpr int16_t SPAWN_PLACED = 0;
constexpr int16_t SPAWN_DROPPED = 1;  // every slot in use, or no figure for the kind
constexpr int16_t POINT_ON_SCREEN = 0;
constexpr int16_t POINT_OFF_SCREEN = 1;
constexpr int16_t DRAW_ITEM_ADDED = 0;
constexpr int16_t DRAW_LIST_FULL = 1;

void clear_objects();
int16_t spawn_object(int16_t x, int16_t depth, int16_t kind, int16_t parity);
int16_t project(int16_t camera_x, int16_t camera_y, int16_t x, int16_t y, int16_t depth,
                int16_t* screen_x, int16_t* screen_y);
int16_t depth_scale(int16_t depth);
void reset_draw_list();
void collect_objects(int16_t camera_x, int16_t advance);
int16_t add_draw_item(int16_t screen_x, int16_t screen_y, const Shape* shape, int16_t scale);
void sort_draw_list();
void draw_objects(uint16_t first);
void draw_shape(int16_t screen_x, int16_t screen_y, const Shape* shape, int16_t scale);
