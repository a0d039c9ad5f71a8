// The analog palette: 16 colours, each a green, red and blue intensity 0..15.
#include "graphics/palette.h"

#include "input/retrace.h"
#include "platform/face/cpu.h"
#include "platform/face/pc98.h"

namespace {

// Port A8h selects the colour; AAh, ACh and AEh then take its green, red and blue.

constexpr int FADE_STEPS = 16;

}  // namespace

const Palette RacePalette1 = {
    {0, 0, 0},    {0, 0, 15},   {0, 15, 0},   {0, 15, 15},  {15, 0, 0},   {15, 0, 15},
    {15, 15, 0},  {15, 15, 15}, {10, 10, 0},  {0, 0, 8},    {0, 8, 0},    {11, 11, 0},
    {8, 0, 0},    {12, 12, 12}, {13, 13, 13}, {14, 14, 14},
};
const Palette RacePalette2 = {
    {0, 0, 0},    {0, 0, 15},   {0, 12, 0},   {0, 15, 15},  {10, 0, 0},   {10, 15, 0},
    {15, 15, 0},  {14, 15, 12}, {10, 10, 0},  {0, 0, 8},    {0, 5, 0},    {11, 11, 0},
    {5, 0, 0},    {11, 12, 9},  {12, 13, 10}, {13, 14, 11},
};
const Palette RacePalette3 = {
    {0, 0, 0},    {0, 0, 15},   {0, 10, 0},   {0, 15, 15},  {10, 0, 0},   {0, 0, 4},
    {15, 15, 0},  {10, 10, 10}, {5, 5, 0},    {0, 0, 8},    {0, 5, 0},    {6, 6, 0},
    {5, 0, 0},    {7, 7, 7},    {8, 8, 8},    {9, 9, 9},
};
const Palette TitlePalette = {
    {0, 0, 0},    {0, 0, 15},   {0, 15, 0},   {0, 15, 15},  {15, 0, 0},   {15, 0, 15},
    {0, 0, 15},   {15, 15, 15}, {0, 0, 0},    {0, 0, 8},    {0, 10, 0},   {0, 0, 13},
    {12, 0, 0},   {13, 13, 13}, {14, 14, 14}, {15, 15, 15},
};

Palette ShownPalette;
FadeState fade_state;

// Each value goes out as a 16-bit write whose high byte is 0.
void set_palette_entry(int16_t index, int16_t green, int16_t red, int16_t blue) {
  outpw(PORT_PALETTE_INDEX, static_cast<uint8_t>(index));
  outpw(PORT_PALETTE_GREEN, static_cast<uint8_t>(green));
  outpw(PORT_PALETTE_RED, static_cast<uint8_t>(red));
  outpw(PORT_PALETTE_BLUE, static_cast<uint8_t>(blue));
}

void set_palette(const Palette palette) {
  for (int16_t i = 0; i < 16; ++i) {
    set_palette_entry(i, palette[i].green, palette[i].red, palette[i].blue);
  }
}

void set_black_palette() {
  for (int16_t i = 0; i < 16; ++i) set_palette_entry(i, 0, 0, 0);
}

void copy_palette(const Palette source, Palette target) {
  for (int i = 0; i < 16; ++i) target[i] = source[i];
}

// Each component moves by (target - source) x 16 in 8.8 fixed point per step, so after the
// 16th step it stands at target x 256 exactly.
void start_fade(const Palette from, const Palette to, int16_t period) {
  for (int i = 0; i < 16; ++i) {
    const int16_t sources[3] = {from[i].green, from[i].red, from[i].blue};
    const int16_t targets[3] = {to[i].green, to[i].red, to[i].blue};
    for (int c = 0; c < 3; ++c) {
      fade_state.step[i][c] = static_cast<int16_t>((targets[c] - sources[c]) * 16);
      fade_state.level[i][c] = static_cast<uint16_t>((sources[c] & 0xFF) << 8);
    }
  }
  fade_state.steps_left = FADE_STEPS;
  fade_state.tick = 0;
  // A period below 1 would never meet the tick until it wrapped round 65536 calls later;
  // such a fade steps on every call instead.
  fade_state.period = period < 1 ? 1 : static_cast<uint16_t>(period);
}

void fade_step() {
  if (fade_state.steps_left <= 0) return;
  fade_state.tick = static_cast<uint16_t>(fade_state.tick + 1);
  if (fade_state.tick != fade_state.period) return;
  fade_state.tick = 0;
  for (int16_t i = 0; i < 16; ++i) {
    int16_t values[3];
    for (int c = 0; c < 3; ++c) {
      fade_state.level[i][c] = static_cast<uint16_t>(fade_state.level[i][c] + fade_state.step[i][c]);
      values[c] = static_cast<int16_t>(static_cast<int16_t>(fade_state.level[i][c]) >> 8);
    }
    set_palette_entry(i, values[0], values[1], values[2]);
    ShownPalette[i] = {values[0], values[1], values[2]};
  }
  fade_state.steps_left = static_cast<int16_t>(fade_state.steps_left - 1);
}

void fade_to_black(const Palette from, int16_t frames_per_step) {
  const Palette black{};
  frame_wait(1);  // also sets the mark from which the steps are counted
  start_fade(from, black, 1);
  for (int s = 0; s < FADE_STEPS; ++s) {
    fade_step();
    frame_wait(static_cast<uint16_t>(frames_per_step));
  }
}
