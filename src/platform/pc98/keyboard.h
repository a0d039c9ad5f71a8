// The keyboard as the BIOS keeps it: the type-ahead ring, the key-sense matrix, and the two
// keys that interrupt the program.
#pragma once

#include <cstdint>

struct KeyboardState {
  uint8_t buffer[16];  // type-ahead ring
  uint8_t head, count;
  uint8_t matrix[16];  // key-sense groups
  // STOP and Ctrl-C strokes since power-on: they leave nothing else behind that a host
  // recording its input could see.
  uint32_t stops, breaks;
};
// This device's part of the one machine (state.h), which holds it.
extern KeyboardState& keyboard_state;

void keyboard_reset();

// ---- input the host feeds ----------------------------------------------------------------
void key_type(uint8_t character);              // into the keyboard buffer (BIOS type-ahead)
void key_matrix_set(uint8_t code, bool down);  // a key's bit in the key-sense matrix:
                                               // group code >> 3, bit code & 7
void key_stop();                               // the STOP key: INT 06h
void key_ctrl_c();                             // Ctrl-C: INT 23h
