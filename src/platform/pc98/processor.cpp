// The processor as the game meets it, beyond its ports and its memory: the interrupt flag,
// software interrupts, the vector table's calls and the halt.
//
// The machine's call loop closes here and in the vector table: a safe point delivers an
// interrupt to the game's handler, and INT 21h reaches DOS, whose runtime the game called
// and which calls back into the processor (its own INT 21h, its safe points). The loop is
// the machine's nature; it runs through the routines put in the tables at power-on, so that
// no part of the processor names DOS or the game.
#include "platform/pc98/processor.h"
#include "platform/face/cpu.h"
#include "platform/pc98/clock.h"
#include "platform/pc98/interrupts.h"

namespace {

ServiceRoutine services[256];

}  // namespace

void service_set(int intno, ServiceRoutine routine) { services[intno & 0xFF] = routine; }

void services_reset() {
  for (auto& routine : services) routine = nullptr;
}

InterruptHandler dos_getvect(int intno) { return vector_get(intno); }
void dos_setvect(int intno, InterruptHandler handler) { vector_set(intno, handler); }

void disable() { interrupts_enabled = false; }

void enable() {
  interrupts_enabled = true;
  safe_point();
}

int int86(int intno, const REGS* in, REGS* out) {
  REGS regs = *in;  // in and out may be the same
  safe_point();
  regs.x.cflag = 0;
  ServiceRoutine routine = intno >= 0 && intno < 256 ? services[intno] : nullptr;
  if (routine != nullptr) {
    routine(&regs);
  } else {
    call_vector(intno);
  }
  *out = regs;
  return out->x.ax;
}

int intdos(const REGS* in, REGS* out) { return int86(0x21, in, out); }

void cpu_idle() {
  safe_point();  // what is deliverable now runs before the processor halts
  clock_halt();
}
