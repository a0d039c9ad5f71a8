// The keyboard as the BIOS keeps it: the type-ahead ring of 16 characters that the DOS
// console reads, the key-sense matrix of 16 groups of 8 keys, and the two keys that interrupt
// the program: STOP (INT 06h) and Ctrl-C (INT 23h).
#include "platform/pc98/keyboard.h"

#include "platform/face/pc98.h"
#include "platform/pc98/interrupts.h"

namespace {

constexpr uint8_t BUFFER_SIZE = 16;

}  // namespace

void keyboard_reset() { keyboard_state = KeyboardState{}; }

// A full buffer takes no more characters: the BIOS only beeps.
void key_type(uint8_t character) {
  KeyboardState& keyboard = keyboard_state;
  if (keyboard.count >= BUFFER_SIZE) return;
  keyboard.buffer[(keyboard.head + keyboard.count) % BUFFER_SIZE] = character;
  ++keyboard.count;
}

void key_matrix_set(uint8_t code, bool down) {
  uint8_t& group = keyboard_state.matrix[(code >> 3) & 0x0F];
  auto bit = static_cast<uint8_t>(1u << (code & 7));
  group = static_cast<uint8_t>(down ? group | bit : group & ~bit);
}

void key_stop() {
  ++keyboard_state.stops;
  raise_software_interrupt(INT_STOP);
}

void key_ctrl_c() {
  ++keyboard_state.breaks;
  raise_software_interrupt(INT_CTRL_C);
}
