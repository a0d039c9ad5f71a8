// The bus-mouse interface: its ports, its interrupt clock, and the movement and buttons the
// host feeds it.
#pragma once

#include <cstdint>

struct MouseInterfaceState {
  uint8_t port_c;            // bit 7 latch, bit 6 Y, bit 5 high nibble, bit 4 interrupt off
  int pending_x, pending_y;  // counts moved since the last latch
  int8_t latched_x, latched_y;
  bool left, right;  // held
  uint8_t rate;      // port BFDBh
};
// This device's part of the one machine (state.h), which holds it.
extern MouseInterfaceState& mouse_state;

void mouse_reset();
uint8_t mouse_read(uint16_t port);
void mouse_write(uint16_t port, uint8_t value);
void mouse_tick();  // the interface's interrupt clock

// ---- input the host feeds ----------------------------------------------------------------
void mouse_move(int dx, int dy);          // counts; reported at most -128..127 per latch
void mouse_button(bool left, bool down);  // left: true for the left button
