// The frame clock: vertical retraces counted by an interrupt, and the waits on it.
#pragma once

#include <cstdint>

#include "platform/face/cpu.h"

extern volatile uint16_t RetraceCounter;
extern uint16_t frame_mark;
// The INT 0Ah vector found by retrace_install, for retrace_remove.
extern InterruptHandler retrace_saved_vector;

void retrace_install();
void retrace_remove();
void retrace_interrupt();
uint16_t frame_wait(uint16_t n);
void retrace_wait_start();
