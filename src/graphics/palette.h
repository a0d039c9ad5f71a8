// The analog palette: the four built-in palettes, writes, and the 16-step cross-fades.
#pragma once

#include <cstdint>

struct PaletteEntry {
  int16_t green, red, blue;  // 0..15, in the order of the hardware ports
};
using Palette = PaletteEntry[16];

extern const Palette RacePalette1;
extern const Palette RacePalette2;
extern const Palette RacePalette3;
extern const Palette TitlePalette;
extern Palette ShownPalette;

struct FadeState {
  int16_t step[16][3];    // per colour green, red, blue: (target - source) x 16, 8.8 fixed
  uint16_t level[16][3];  // current intensity, 8.8 fixed
  int16_t steps_left;
  uint16_t period;
  uint16_t tick;
};
extern FadeState fade_state;

void set_palette_entry(int16_t index, int16_t green, int16_t red, int16_t blue);
void set_palette(const Palette palette);
void set_black_palette();
void copy_palette(const Palette source, Palette target);
void start_fade(const Palette from, const Palette to, int16_t period);
void fade_step();
void fade_to_black(const Palette from, int16_t frames_per_step);
