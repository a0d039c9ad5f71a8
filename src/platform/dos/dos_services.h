// The DOS side of the stand-in as the machine reaches it: its power-on and its process, and
// the routines that machine_reset puts in the processor's table for INT 21h and INT 29h.
#pragma once

#include "platform/config.h"
#include "platform/face/registers.h"

void dos_reset(const MachineConfig& config);  // power-on: console, drive, arena, date
void dos_int21(REGS* regs);                   // INT 21h, the functions the game uses
void dos_int29(uint8_t character);            // INT 29h, fast console output
void dos_process_start();                     // before the program's entry runs
void dos_process_end();                       // after it ended, however: open files closed,
                                              // a file being written discarded
