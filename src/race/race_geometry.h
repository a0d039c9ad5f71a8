// The race's world and its camera, as every part of the race counts them. World x runs from
// the left edge of the course (0) to its right (640), 16 units a map column; depth runs from
// the camera (0) to the far end of the view (600), where the course rows enter, 50 units a
// row. The camera stands at the skier's x, 18 units above the snow.
#pragma once

#include <cstdint>

#include "graphics/scene.h"
#include "race/course_map.h"

constexpr int16_t CAMERA_HEIGHT = -18;  // camera_y: y grows downward, the snow is 0
constexpr int16_t NEAR_DEPTH = 0;
constexpr int16_t FAR_DEPTH = 600;
constexpr int16_t ROW_SPACING = 50;
constexpr int16_t COLUMN_WIDTH = 16;
constexpr int16_t WORLD_RIGHT = COLUMN_WIDTH * ROW_COLUMNS;  // 640: the skier's x stays 0..640
// The ground beside the course begins outside these two edge lines.
constexpr int16_t LEFT_EDGE_X = 0;
constexpr int16_t RIGHT_EDGE_X = WORLD_RIGHT - 1;
constexpr int16_t START_X = 320;  // the skier's x at the start, the middle of the course

// Headings index the steering tables: 0 across to the left, 90 straight down the fall line,
// 180 across to the right.
constexpr int16_t STRAIGHT_DOWNHILL = 90;
constexpr int16_t LAST_HEADING = 180;

// The mouse's limits through a race: sideways steps only, within -40..40.
constexpr int16_t RACE_X_MIN = -40;
constexpr int16_t RACE_X_MAX = 40;

// The race's frames: the start countdown from 300 (GO! below 120, when speed and clock run)
// and the run-out after the goal.
constexpr int16_t COUNTDOWN_START = 300;
constexpr int16_t GO_COUNT = 120;
constexpr int16_t RUNOUT_FRAMES = 182;

// The skier's figure, 64 x 16 dots, at byte column 36 (pixel 288) and line 150 of the
// picture; the middle of it, (320, 158), is where the race looks for snow under the skier.
constexpr int16_t SKIER_COLUMN = 36;
constexpr int16_t SKIER_LINE = 150;
constexpr int16_t SKIER_MIDDLE_X = SKIER_COLUMN * 8 + 32;
constexpr int16_t SKIER_MIDDLE_Y = SKIER_LINE + 8;

// A map column's world x.
constexpr int16_t column_x(int16_t column) { return static_cast<int16_t>(COLUMN_WIDTH * column); }
