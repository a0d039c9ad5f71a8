// Text VRAM: the character words and the attribute words of the text screen.
#pragma once

#include <cstdint>

struct TextState {
  uint16_t cells[4096];       // A000h: character words
  uint16_t attributes[4096];  // A200h: attribute words
};
// This device's part of the one machine (state.h), which holds it.
extern TextState& text_state;

void text_vram_reset();
