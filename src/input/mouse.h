// The bus mouse: the interrupt handler and the state it keeps for the screens.
#pragma once

#include <cstdint>

#include "platform/face/cpu.h"

struct MouseStateFields {
  volatile int16_t x, y;
  int16_t x_min, y_min, x_max, y_max;
  volatile int8_t dx;
  volatile uint8_t left, right;  // 0xFF while held
  volatile int8_t divisor;
};
extern MouseStateFields MouseState;
// The INT 15h vector found by mouse_install, for mouse_remove, and whether it is held.
extern InterruptHandler mouse_saved_vector;
extern bool mouse_installed;

void mouse_install(int16_t x, int16_t y, int16_t x_min, int16_t y_min, int16_t x_max,
                   int16_t y_max);
void mouse_set(int16_t x, int16_t y, int16_t x_min, int16_t y_min, int16_t x_max,
               int16_t y_max);
void mouse_remove();
void mouse_interrupt();
