// What the parts of the stand-in share among themselves (not for the game, not for the host).
#pragma once

#include "platform/machine.h"

// Thrown through the program's stack to end it: by dos_exit, and by the default STOP and
// Ctrl-C handlers (status ENDED_BY_BREAK). machine_run catches it.
struct ProcessExit {
  int status;
};
// Thrown at the next safe point once the machine is switched off.
struct PowerOff {};

// One safe point: the clock moves on (virtual time: a fixed cost), every due event happens
// (retrace, mouse tick, host input), and every deliverable interrupt runs.
void safe_point();

const MachineConfig& machine_config();
