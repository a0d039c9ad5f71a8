// One race: from READY through the goal to the end of the run-out, one frame per vertical
// retrace, drawn into the hidden page while the other is shown.
#include "race/race.h"

#include "graphics/blocks.h"
#include "graphics/display.h"
#include "graphics/fill.h"
#include "graphics/palette.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/face/pc98.h"
#include "race/objects.h"
#include "race/race_clock.h"
#include "race/race_frame.h"
#include "race/race_geometry.h"
#include "race/race_view.h"
#include "text/text_screen.h"

namespace {

// ESC's place in the key matrix: its group and its bit there.
constexpr uint8_t ESC_GROUP = KEY_ESC >> 3;
constexpr uint8_t ESC_BIT = 1u << (KEY_ESC & 7);

// The skier: the silhouette of pose step + 16 (1..31) in colour 2.
constexpr int16_t SKIER_COLOUR = 2;
constexpr int16_t STRAIGHT_POSE = 16;

void start_race(RaceState& race) {
  start_race_state(race);
  RaceClock = RaceClockFields{0, 0, 0};
  draw_skip = 0;
  fade_state.tick = 0;
  clear_objects();
  // The race reads only the mouse's movement and buttons; the position is held at 0.
  mouse_set(0, 0, RACE_X_MIN, 0, RACE_X_MAX, 0);
  set_palette(RacePalette1);
  copy_palette(RacePalette1, ShownPalette);
  set_up_course_start();
}

void flip_pages(RaceState& race) {
  // The page finished last frame is shown from now on; this frame draws into the other.
  show_page(race.page);
  race.page = static_cast<int16_t>(race.page ^ 1);
  draw_to_page(race.page);
}

}  // namespace

int16_t run_race(const ImageBlock* images) {
  RaceState race;
  start_race(race);
  for (;;) {
    if ((key_sense(ESC_GROUP) & ESC_BIT) != 0) break;
    // One reading of the buttons serves the whole frame.
    const uint8_t right = MouseState.right;
    const uint8_t left = MouseState.left;
    if (right != 0 && left != 0) break;
    flip_pages(race);
    // FAITHFUL F01: only the latest mouse report counts; movement between two frames is lost.
    steer(race, MouseState.dx);
    pull_downhill(race);
    race.step = SteeringTables.sin_table[race.heading];
    move_sideways(race, left, right);
    move_forward(race);
    step_row(race);
    draw_race_scene(race.x, race.advance);
    test_snow(race);
    stamp_character_mask(ByteColumn{SKIER_COLUMN}, Line{SKIER_LINE}, SKIER_COLOUR,
                         static_cast<int16_t>(race.step + STRAIGHT_POSE), images);
    fade_step();
    advance_clock(race.countdown, race.goal, GO_COUNT);
    count_down(race);
    if (run_out(race)) break;
    pace_frame(1);
  }
  text_clear_screen();  // the clock, the signal and the late-frame mark
  fade_to_black(ShownPalette, 2);
  clear_both_pages();
  return race.runout;
}
