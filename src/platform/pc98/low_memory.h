// The RAM at the bottom of the address space: the interrupt vector area and the BIOS work
// area, 0000:0000..05FF, which the memory bus reaches.
#pragma once

#include <cstdint>

// This device's part of the one machine (state.h), which holds it.
extern uint8_t (&low_memory)[0x600];

void low_memory_reset();
