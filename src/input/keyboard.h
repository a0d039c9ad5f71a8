// The keyboard: ESC sensed in the key matrix, the buffer read without waiting, and STOP and
// Ctrl-C switched off for the run.
#pragma once

#include <cstdint>

#include "platform/face/cpu.h"

// The STOP and Ctrl-C vectors found by break_keys_off, for break_keys_restore.
extern InterruptHandler saved_stop_vector;
extern InterruptHandler saved_break_vector;
extern bool break_keys_hooked;

uint8_t key_sense(uint8_t group);
uint8_t key_poll();
void input_wait_idle();
void keys_drain();
void break_keys_off();
void break_keys_restore();
void ignore_interrupt();
