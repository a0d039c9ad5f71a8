// The processor's side of interrupts: the vector table, the interrupt flag, the delivery of
// what the controllers and the keyboard raise, and the software interrupts of int86.
#include "platform/core.h"
#include "platform/dos/dos_services.h"
#include "platform/pc98/devices.h"

namespace {

InterruptHandler vectors[256];

// STOP and Ctrl-C waiting for the next safe point, oldest first. A burst beyond this many
// before the program reaches a safe point is dropped, as a keyboard's own buffer would.
constexpr int SOFTWARE_QUEUE_SIZE = 8;
int software_queue[SOFTWARE_QUEUE_SIZE];
int software_count;

void default_return() {}

// What DOS does on STOP or Ctrl-C when the program has not hooked them: end it.
void default_break() { throw ProcessExit{ENDED_BY_BREAK}; }

struct FlagRestore {
  bool saved;
  ~FlagRestore() { pc98_state.interrupts_enabled = saved; }
};

}  // namespace

void vectors_reset() {
  for (auto& vector : vectors) vector = default_return;
  for (int line = 0; line < 8; ++line) {
    vectors[MASTER_VECTOR_BASE + line] = pic_default_master_handler;
    vectors[SLAVE_VECTOR_BASE + line] = pic_default_slave_handler;
  }
  vectors[INT_STOP] = default_break;
  vectors[INT_CTRL_C] = default_break;
  software_count = 0;
}

InterruptHandler dos_getvect(int intno) { return vectors[intno & 0xFF]; }
void dos_setvect(int intno, InterruptHandler handler) { vectors[intno & 0xFF] = handler; }

void call_vector(int intno) {
  FlagRestore restore{pc98_state.interrupts_enabled};
  pc98_state.interrupts_enabled = false;
  if (InterruptHandler handler = vectors[intno & 0xFF]) handler();
}

void raise_software_interrupt(int intno) {
  if (software_count < SOFTWARE_QUEUE_SIZE) software_queue[software_count++] = intno;
}

namespace {

// Kept out of line, so that the common case below does no more than its test.
[[gnu::noinline]] void deliver_pending() {
  Pc98State& m = pc98_state;
  for (;;) {
    if (software_count > 0) {
      int intno = software_queue[0];
      --software_count;
      for (int i = 0; i < software_count; ++i) software_queue[i] = software_queue[i + 1];
      call_vector(intno);
      continue;
    }
    if (!m.interrupts_enabled) return;
    int intno = pic_acknowledge();
    if (intno < 0) return;
    call_vector(intno);
  }
}

}  // namespace

// Every safe point comes here, and almost always finds nothing to deliver: that is decided
// before any of the work of a delivery begins.
void deliver_interrupts() {
  const Pc98State& m = pc98_state;
  if (software_count == 0 &&
      (!m.interrupts_enabled || (m.master.requests | m.slave.requests) == 0)) {
    return;
  }
  deliver_pending();
}

void disable() { pc98_state.interrupts_enabled = false; }

void enable() {
  pc98_state.interrupts_enabled = true;
  safe_point();
}

int int86(int intno, const REGS* in, REGS* out) {
  REGS regs = *in;  // in and out may be the same
  safe_point();
  regs.x.cflag = 0;
  switch (intno) {
    case 0x18: bios_int18(&regs); break;
    case 0x21: dos_int21(&regs); break;
    case 0x29: dos_int29(regs.h.al); break;
    default: call_vector(intno); break;
  }
  *out = regs;
  return out->x.ax;
}

int intdos(const REGS* in, REGS* out) { return int86(0x21, in, out); }
