// The keyboard: ESC sensed in the key matrix, the buffer read without waiting, and STOP and
// Ctrl-C switched off for the run.
#pragma once

#include <cstdint>

uint8_t key_sense(uint8_t group);
uint8_t key_poll();
void input_wait_idle();
void keys_drain();
void break_keys_off();
void break_keys_restore();
void ignore_interrupt();
