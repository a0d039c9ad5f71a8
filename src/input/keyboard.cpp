// The keyboard: ESC sensed in the BIOS key matrix, characters read from the DOS type-ahead
// buffer without waiting, and the STOP key and Ctrl-C switched off for the run.
#include "input/keyboard.h"

#include "input/mouse.h"
#include "platform/face/cpu.h"
#include "platform/face/dos.h"
#include "platform/face/pc98.h"

namespace {

constexpr uint8_t KEY_SENSE = 0x04;        // AL = group; AH returns the group's eight keys
constexpr uint8_t DIRECT_CONSOLE_IO = 0x06;
constexpr uint8_t DIRECT_INPUT = 0xFF;     // DL: read a key if one waits, no echo, no Ctrl-C

}  // namespace

InterruptHandler saved_stop_vector = nullptr;
InterruptHandler saved_break_vector = nullptr;
bool break_keys_hooked = false;

uint8_t key_sense(uint8_t group) {
  REGS regs{};
  regs.h.ah = KEY_SENSE;
  regs.h.al = group;
  int86(INT_BIOS, &regs, &regs);
  return regs.h.ah;
}

uint8_t key_poll() {
  REGS regs{};
  regs.h.ah = DIRECT_CONSOLE_IO;
  regs.h.dl = DIRECT_INPUT;
  intdos(&regs, &regs);
  // FAITHFUL F13: a key whose character is 0 reads as an empty buffer.
  return regs.h.al;
}

void input_wait_idle() {
  for (;;) {
    // The buffer is read only while both buttons are up, so a held button keeps every key.
    if (MouseState.right != 0 || MouseState.left != 0) {
      cpu_idle();
      continue;
    }
    if (key_poll() != 0) {
      continue;
    }
    return;
  }
}

void keys_drain() {
  while (key_poll() != 0) {
  }
}

void break_keys_off() {
  if (!break_keys_hooked) {
    saved_stop_vector = dos_getvect(INT_STOP);
    saved_break_vector = dos_getvect(INT_CTRL_C);
    break_keys_hooked = true;
  }
  dos_setvect(INT_STOP, ignore_interrupt);
  dos_setvect(INT_CTRL_C, ignore_interrupt);
}

void break_keys_restore() {
  if (!break_keys_hooked) {
    return;
  }
  dos_setvect(INT_STOP, saved_stop_vector);
  dos_setvect(INT_CTRL_C, saved_break_vector);
  break_keys_hooked = false;
}

// An immediate return: on INT 06h the STOP key does nothing, on INT 23h DOS carries on with
// the function that Ctrl-C interrupted.
void ignore_interrupt() {}
