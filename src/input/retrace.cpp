// The frame clock: the vertical-sync interrupt (IRQ 2 of the master controller, INT 0Ah)
// counts retraces, and the screens pace themselves on the count.
#include "input/retrace.h"

#include "platform/face/cpu.h"
#include "platform/face/pc98.h"

namespace {

// The vertical sync is IRQ 2 of the master controller. Any write to port 64h arms one
// interrupt at the next retrace; the value is not looked at. The graphics display
// controller's status (port A0h) has bit 5 set while a retrace is in progress.
constexpr uint8_t IRQ2_BIT = 1u << IRQ_VSYNC;

}  // namespace

volatile uint16_t RetraceCounter = 0;
InterruptHandler retrace_saved_vector = nullptr;
uint16_t frame_mark = 0;

void retrace_install() {
  RetraceCounter = 0;
  frame_mark = 0;
  disable();
  retrace_saved_vector = dos_getvect(INT_VSYNC);
  dos_setvect(INT_VSYNC, retrace_interrupt);
  outp(PORT_PIC_MASTER_MASK, inp(PORT_PIC_MASTER_MASK) & ~IRQ2_BIT);
  enable();
  outp(PORT_VSYNC_ARM, 1);
}

void retrace_remove() {
  disable();
  outp(PORT_PIC_MASTER_MASK, inp(PORT_PIC_MASTER_MASK) | IRQ2_BIT);
  dos_setvect(INT_VSYNC, retrace_saved_vector);
  enable();
}

// Runs with interrupts disabled, so the increment is never cut in two. The sync interrupt
// fires once per arming: without the re-arm the count would stop after one tick.
void retrace_interrupt() {
  RetraceCounter = static_cast<uint16_t>(RetraceCounter + 1);
  outp(PORT_PIC_MASTER_COMMAND, PIC_END_OF_INTERRUPT);
  outp(PORT_VSYNC_ARM, 1);
}

// Measured from the previous return, not on a fixed grid: lateness is reported, not made up.
// The unsigned difference makes the counter's wrap from 65535 to 0 harmless.
uint16_t frame_wait(uint16_t n) {
  uint16_t elapsed;
  for (;;) {
    elapsed = static_cast<uint16_t>(RetraceCounter - frame_mark);
    if (elapsed >= n) break;
    cpu_idle();
  }
  frame_mark = RetraceCounter;
  return static_cast<uint16_t>(elapsed - n);
}

// Each port read is a safe point, so the display runs on while this polls.
void retrace_wait_start() {
  while ((inp(PORT_GDC_STATUS_PARAMETER) & GDC_STATUS_RETRACE) != 0) {
  }
  while ((inp(PORT_GDC_STATUS_PARAMETER) & GDC_STATUS_RETRACE) == 0) {
  }
}
