// The stand-in's own interrupt services: routines that take the registers, as the BIOS and
// DOS put theirs in the vector table at power-on. int86 calls the one set for its vector, and
// the vector table's handler where none is.
#pragma once

#include "platform/face/registers.h"

using ServiceRoutine = void (*)(REGS* regs);
void service_set(int intno, ServiceRoutine routine);  // nullptr for none
void services_reset();                                // none
