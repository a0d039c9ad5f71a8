// The vertical retrace as the processor sees it: the vertical-sync interrupt (IRQ 2), which a
// write to port 64h arms for the next retrace only, and the retrace bit of the display
// controllers' status, set for the blanking time after each retrace begins.
#include "platform/pc98/devices.h"

namespace {

// 40 of the 440 lines of a 24.8 kHz frame are blanked: about 1.6 ms.
constexpr int64_t RETRACE_NS = 1'600'000;

}  // namespace

void vsync_reset() { pc98_state.vsync_armed = false; }

void vsync_arm() { pc98_state.vsync_armed = true; }

void vsync_retrace() {
  if (!pc98_state.vsync_armed) return;
  pc98_state.vsync_armed = false;
  pic_raise_master(IRQ_VSYNC);
}

bool in_vertical_retrace() {
  const int64_t since = clock_since_retrace_ns();
  return since >= 0 && since < RETRACE_NS;
}
