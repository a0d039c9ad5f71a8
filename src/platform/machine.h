// The one machine as the host and the tests drive it: power, the running of a DOS program,
// its clock, the input the host feeds, and every device's state to inspect. The game never
// includes this header; it reaches the machine through its faces (face/) only.
#pragma once

#include "platform/config.h"
#include "platform/dos/console.h"
#include "platform/hooks.h"
#include "platform/pc98/clock.h"
#include "platform/pc98/keyboard.h"
#include "platform/pc98/memory.h"
#include "platform/pc98/mouse.h"
#include "platform/pc98/state.h"
#include "platform/unwind.h"

// ---- power -------------------------------------------------------------------------------
// Power-on state of every device; the previous run's files are closed (half-written ones
// discarded) and its memory freed. Tests call it first. It also drops the hooks and the
// memory-store observer, so a host or tool sets them after the reset.
void machine_reset(const MachineConfig& config = MachineConfig{});

// Runs a DOS program: argv[0] is "A:\TALMORIX.EXE", then the given arguments. Returns its exit
// status: what the entry returned or passed to dos_exit; MACHINE_OFF when the machine was
// switched off first; ENDED_BY_BREAK when the default STOP or Ctrl-C handler ended it.
using ProgramEntry = int (*)(int argc, char** argv);
int machine_run(ProgramEntry entry, int argc, const char* const* args);
