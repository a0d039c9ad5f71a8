// The frame clock: the vertical-sync interrupt (IRQ 2 of the master controller, INT 0Ah)
// counts retraces, and the screens pace themselves on the count.
#include "input/retrace.h"

#include "platform/cpu.h"

namespace {

constexpr int RETRACE_VECTOR = 0x0A;
constexpr uint16_t MASTER_COMMAND_PORT = 0x00;
constexpr uint16_t MASTER_MASK_PORT = 0x02;
constexpr uint8_t IRQ2_BIT = 0x04;
constexpr uint8_t END_OF_INTERRUPT = 0x20;  // non-specific
// Any write arms one interrupt at the next retrace; the value is not looked at.
constexpr uint16_t VSYNC_ARM_PORT = 0x64;
// The graphics display controller's status: bit 5 is set while a retrace is in progress.
constexpr uint16_t GDC_STATUS_PORT = 0xA0;
constexpr uint8_t STATUS_RETRACE = 0x20;

InterruptHandler previous_retrace_vector = nullptr;

}  // namespace

volatile uint16_t RetraceCounter = 0;
uint16_t frame_mark = 0;

void retrace_install() {
  RetraceCounter = 0;
  frame_mark = 0;
  disable();
  previous_retrace_vector = dos_getvect(RETRACE_VECTOR);
  dos_setvect(RETRACE_VECTOR, retrace_interrupt);
  outp(MASTER_MASK_PORT, inp(MASTER_MASK_PORT) & ~IRQ2_BIT);
  enable();
  outp(VSYNC_ARM_PORT, 1);
}

void retrace_remove() {
  disable();
  outp(MASTER_MASK_PORT, inp(MASTER_MASK_PORT) | IRQ2_BIT);
  dos_setvect(RETRACE_VECTOR, previous_retrace_vector);
  enable();
}

// Runs with interrupts disabled, so the increment is never cut in two. The sync interrupt
// fires once per arming: without the re-arm the count would stop after one tick.
void retrace_interrupt() {
  RetraceCounter = static_cast<uint16_t>(RetraceCounter + 1);
  outp(MASTER_COMMAND_PORT, END_OF_INTERRUPT);
  outp(VSYNC_ARM_PORT, 1);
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
  while ((inp(GDC_STATUS_PORT) & STATUS_RETRACE) != 0) {
  }
  while ((inp(GDC_STATUS_PORT) & STATUS_RETRACE) == 0) {
  }
}
