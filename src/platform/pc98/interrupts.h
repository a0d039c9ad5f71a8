// The processor's side of interrupts: the interrupt flag, the vector table and the delivery
// of what the controllers and the keyboard raise.
#pragma once

#include "platform/face/registers.h"

// This device's part of the one machine (state.h), which holds it.
extern bool& interrupts_enabled;  // the processor's interrupt flag

void vectors_reset();
InterruptHandler vector_get(int intno);
void vector_set(int intno, InterruptHandler handler);
// A software interrupt the keyboard raises (STOP, Ctrl-C): it runs at the next safe point
// whether or not interrupts are enabled.
void raise_software_interrupt(int intno);
// Runs every interrupt that may run now, in order; returns when none is left.
void deliver_interrupts();
// Whether deliver_interrupts would run anything now: the one test it makes first. It never
// throws, so a port write's safe point can make it without the exception's bookkeeping.
bool interrupts_waiting() noexcept;
// INT intno through the vector table, as the processor does it: flag cleared, handler, flag
// restored.
void call_vector(int intno);
