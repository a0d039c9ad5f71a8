// The CRT and keyboard BIOS.
#pragma once

#include "platform/face/registers.h"

void bios_int18(REGS* regs);  // INT 18h, the functions the program calls
