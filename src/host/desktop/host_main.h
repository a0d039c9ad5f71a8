// The host's main(): parses the command line, reads the script, and runs the program given
// as `entry` headless or in a window. Returns the process's exit status: the program's own,
// 2 for a bad command line or script, MACHINE_OFF when the machine was switched off first,
// DRIVE_FAILED for a run that the program ended with 0 although a file of its drive could not
// be read or written (the drive said which and why on standard error). A run in a window goes
// through `run_in_window`: the window room linked in, unless the caller loads it
// (window_module.h).
#pragma once

#include "host/desktop/window_module.h"
#include "platform/machine.h"

constexpr int DRIVE_FAILED = 5;

int host_main(int argc, char** argv, ProgramEntry entry,
              WindowRun run_in_window = run_linked_window);
