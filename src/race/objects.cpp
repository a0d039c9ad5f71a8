// Course objects: the 100 live slots, the perspective of the race camera, and the draw list
// that is collected, sorted far to near and filled every frame.
#include "race/objects.h"

#include "graphics/display.h"
#include "race/race_geometry.h"

ObjectSlot object_slots[OBJECT_SLOTS];
DrawItem draw_list[OBJECT_SLOTS];
uint16_t draw_count;
uint16_t draw_skip;

namespace {

// The projection centre of the 640 x 200 picture and the screen it must fall on.
constexpr int16_t CENTRE_X = BYTES_PER_LINE * DOTS_PER_BYTE / 2;  // 320
constexpr int16_t CENTRE_Y = VISIBLE_LINES / 2;                   // 100
// Pixels per world unit at depth d are 450 / (d + 50) across and 225 / (d + 50) down; the
// 50 keeps the camera plane itself at a finite scale.
constexpr int16_t NEAR_OFFSET = 50;
constexpr int32_t FOCAL_X = 450;
constexpr int32_t FOCAL_Y = 225;
constexpr int32_t SCALE_FOCAL = FOCAL_X * 128;  // depth_scale carries 7 fraction bits

constexpr int MAX_SHAPE_VERTICES = 20;

}  // namespace

void clear_objects() {
  for (ObjectSlot& slot : object_slots) slot.active = 0;
}

int16_t spawn_object(int16_t x, int16_t depth, int16_t kind, int16_t parity) {
  // MENDED M04: a map byte that is no object letter (a digit, a lower-case letter, the line
  // feed a 39-character line leaves in its last column) has no figure; the original looked
  // one up past the end of its figure table. It places nothing and takes no slot.
  if (kind < 0 || kind >= OBJECT_KINDS) return SPAWN_DROPPED;
  for (ObjectSlot& slot : object_slots) {
    if (slot.active != 0) continue;
    slot.active = 1;
    slot.x = x;
    // Free-standing figures stand one unit nearer than their row: where that unit shows on
    // the screen they sort in front of a wall of the same row.
    const bool alone = CourseKinds[kind].pairing == Pairing::alone;
    slot.depth = alone ? static_cast<int16_t>(depth - 1) : depth;
    slot.shape = kind_shapes[shown_kind(kind, parity)];
    return SPAWN_PLACED;
  }
  return SPAWN_DROPPED;
}

int16_t project(int16_t camera_x, int16_t camera_y, int16_t x, int16_t y, int16_t depth,
                int16_t* screen_x, int16_t* screen_y) {
  const int16_t d = static_cast<int16_t>(depth + NEAR_OFFSET);
  const int16_t across = static_cast<int16_t>(x - camera_x);
  const int16_t down = static_cast<int16_t>(y - camera_y);
  // 32-bit products and signed quotients truncated toward zero, then the low 16 bits.
  const auto qx = static_cast<int16_t>(across * FOCAL_X / d);
  const auto qy = static_cast<int16_t>(down * FOCAL_Y / d);
  *screen_x = static_cast<int16_t>(qx + CENTRE_X);
  *screen_y = static_cast<int16_t>(qy + CENTRE_Y);
  const bool off = *screen_x < 0 || *screen_x > LAST_PIXEL || *screen_y < 0 ||
                   *screen_y > LAST_VISIBLE_LINE;
  return off ? POINT_OFF_SCREEN : POINT_ON_SCREEN;
}

int16_t depth_scale(int16_t depth) {
  return static_cast<int16_t>(SCALE_FOCAL / static_cast<int32_t>(depth + NEAR_OFFSET));
}

void reset_draw_list() { draw_count = 0; }

void collect_objects(int16_t camera_x, int16_t advance) {
  for (ObjectSlot& slot : object_slots) {
    if (slot.active == 0) continue;
    int16_t screen_x;
    int16_t screen_y;
    // FAITHFUL F09: only the anchor decides; a figure whose anchor is off the screen is not
    // drawn even where it would reach into the picture.
    if (project(camera_x, CAMERA_HEIGHT, slot.x, 0, slot.depth, &screen_x, &screen_y) ==
        POINT_ON_SCREEN) {
      add_draw_item(screen_x, screen_y, slot.shape, depth_scale(slot.depth));
    }
    slot.depth = static_cast<int16_t>(slot.depth - advance);
    if (slot.depth < 0) slot.active = 0;
  }
}

int16_t add_draw_item(int16_t screen_x, int16_t screen_y, const Shape* shape, int16_t scale) {
  if (draw_count >= OBJECT_SLOTS) return DRAW_LIST_FULL;
  DrawItem& item = draw_list[draw_count];
  item.screen_x = screen_x;
  item.screen_y = screen_y;
  item.scale = scale;
  item.shape = shape;
  ++draw_count;
  return DRAW_ITEM_ADDED;
}

void sort_draw_list() {
  // Anchors all lie on the snow, so a higher anchor is a farther object: ascending screen_y
  // runs far to near. Insertion keeps items of equal screen_y in the order they were
  // collected (slot order), so a frame always looks the same.
  for (uint16_t i = 1; i < draw_count; ++i) {
    const DrawItem item = draw_list[i];
    uint16_t j = i;
    while (j > 0 && static_cast<int16_t>(draw_list[j - 1].screen_y - item.screen_y) > 0) {
      draw_list[j] = draw_list[j - 1];
      --j;
    }
    draw_list[j] = item;
  }
}

void draw_objects(uint16_t first) {
  for (uint16_t i = first; i < draw_count; ++i) {
    const DrawItem& item = draw_list[i];
    draw_shape(item.screen_x, item.screen_y, item.shape, item.scale);
  }
}

void draw_shape(int16_t screen_x, int16_t screen_y, const Shape* shape, int16_t scale) {
  const Shape* word = shape;
  const int16_t polygons = *word++;
  for (int16_t p = 0; p < polygons; ++p) {
    const int16_t count = *word++;
    Point points[MAX_SHAPE_VERTICES];
    for (int16_t v = 0; v < count; ++v) {
      const int32_t vx = *word++;
      const int32_t vy = *word++;
      // Arithmetic shifts round toward minus infinity; scale has 7 fraction bits across and
      // one more down, as the projection has half the pixels per unit vertically.
      points[v].x = static_cast<int16_t>(screen_x + static_cast<int16_t>((vx * scale) >> 7));
      points[v].y = static_cast<int16_t>(screen_y + static_cast<int16_t>((vy * scale) >> 8));
    }
    const int16_t colour = *word++;
    fill_polygon(count, points, colour, SOLID);
  }
}
