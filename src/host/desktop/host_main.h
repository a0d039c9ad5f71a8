// The host's main(): parses the command line, reads the script, and runs the program given
// as `entry` headless or in a window. Returns the process's exit status: the program's own,
// 2 for a bad command line or script, MACHINE_OFF when the machine was switched off first.
#pragma once

#include "platform/machine.h"

int host_main(int argc, char** argv, ProgramEntry entry);
