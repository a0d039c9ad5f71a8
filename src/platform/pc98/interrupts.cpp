// The processor's side of interrupts: the vector table, the interrupt flag, and the delivery
// of what the controllers and the keyboard raise.
#include "platform/pc98/interrupts.h"

#include "platform/face/pc98.h"
#include "platform/pc98/pic.h"
#include "platform/unwind.h"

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
  ~FlagRestore() { interrupts_enabled = saved; }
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

InterruptHandler vector_get(int intno) { return vectors[intno & 0xFF]; }
void vector_set(int intno, InterruptHandler handler) { vectors[intno & 0xFF] = handler; }

// The handler is the game's own routine as often as not, and it calls back into the stand-in
// (ports, memory, its own safe points): the call loop of an interrupt, closed through the
// table rather than through any header.
void call_vector(int intno) {
  FlagRestore restore{interrupts_enabled};
  interrupts_enabled = false;
  if (InterruptHandler handler = vectors[intno & 0xFF]) handler();
}

void raise_software_interrupt(int intno) {
  if (software_count < SOFTWARE_QUEUE_SIZE) software_queue[software_count++] = intno;
}

namespace {

// Kept out of line, so that the common case below does no more than its test.
[[gnu::noinline]] void deliver_pending() {
  for (;;) {
    if (software_count > 0) {
      int intno = software_queue[0];
      --software_count;
      for (int i = 0; i < software_count; ++i) software_queue[i] = software_queue[i + 1];
      call_vector(intno);
      continue;
    }
    if (!interrupts_enabled) return;
    int intno = pic_acknowledge();
    if (intno < 0) return;
    call_vector(intno);
  }
}

}  // namespace

// Every safe point comes here, and almost always finds nothing to deliver: that is decided
// before any of the work of a delivery begins.
bool interrupts_waiting() noexcept {
  return software_count != 0 ||
         (interrupts_enabled && (pic_master.requests | pic_slave.requests) != 0);
}

void deliver_interrupts() {
  if (!interrupts_waiting()) return;
  deliver_pending();
}
