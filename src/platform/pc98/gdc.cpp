// The two display controllers (uPD7220) as far as the program meets them: the graphics GDC's
// cursor-and-character form command, which sets how many display lines each VRAM line takes,
// and the status registers with their vertical-retrace bit.
#include "platform/pc98/gdc.h"

#include "platform/face/pc98.h"
#include "platform/pc98/clock.h"
#include "platform/pc98/display.h"

namespace {

constexpr uint8_t GDC_CSRFORM = 0x4B;  // parameter 1, bits 0..4: display lines per row - 1
constexpr uint8_t STATUS_FIFO_EMPTY = 0x04;
constexpr uint8_t STATUS_VERTICAL_RETRACE = 0x20;

struct Gdc {
  uint8_t command;
  int parameters;  // parameter bytes taken since the command
};
Gdc gdc;

uint8_t status() {
  return static_cast<uint8_t>(STATUS_FIFO_EMPTY |
                              (in_vertical_retrace() ? STATUS_VERTICAL_RETRACE : 0));
}

}  // namespace

void gdc_reset() { gdc = Gdc{}; }

void gdc_write(uint16_t port, uint8_t value) {
  if (port == PORT_GDC_COMMAND) {
    gdc.command = value;
    gdc.parameters = 0;
    return;
  }
  if (gdc.command == GDC_CSRFORM && gdc.parameters == 0) {
    graphics_state.lines_per_row = static_cast<uint8_t>((value & 0x1F) + 1);
  }
  ++gdc.parameters;
}

uint8_t gdc_status() { return status(); }
uint8_t text_gdc_status() { return status(); }
