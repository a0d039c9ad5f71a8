// The vertical-sync interrupt (IRQ 2), which a write to port 64h arms for the next retrace
// only. The retrace bit of the display controllers' status is the clock's (clock.h), which
// knows when each retrace began.
#include "platform/pc98/vsync.h"

#include "platform/face/pc98.h"
#include "platform/pc98/pic.h"

void vsync_reset() { vsync_armed = false; }

void vsync_arm() { vsync_armed = true; }

void vsync_retrace() {
  if (!vsync_armed) return;
  vsync_armed = false;
  pic_raise_master(IRQ_VSYNC);
}
