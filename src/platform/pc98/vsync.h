// The vertical-sync interrupt (IRQ 2), which a write to port 64h arms for the next retrace.
#pragma once

// This device's part of the one machine (state.h), which holds it.
extern bool& vsync_armed;

void vsync_reset();
void vsync_arm();
void vsync_retrace();  // the moment a retrace begins: raise IRQ 2 if armed
