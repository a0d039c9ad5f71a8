// The graphics display as a whole: the page the monitor shows and the page the processor
// reaches (ports A4h and A6h, bit 0 each), and the colour mode (port 6Ah).
#include "platform/pc98/display.h"

#include "platform/face/pc98.h"

void display_reset() {
  GraphicsState& graphics = graphics_state;
  graphics = GraphicsState{};
  graphics.lines_per_row = 1;
}

void display_page_write(uint16_t port, uint8_t value) {
  GraphicsState& graphics = graphics_state;
  uint8_t page = value & 1;
  if (port == PORT_DISPLAY_PAGE) {
    graphics.display_page = page;
  } else {
    graphics.draw_page = page;
  }
}

// Port 6Ah is a set of flip-flops, each written as (number << 1) | state; number 0 is the
// colour mode: 00h digital 8 colours, 01h analog 16 colours.
void colour_mode_write(uint8_t value) {
  if ((value & 0xFE) == 0) graphics_state.analog = value & 1;
}
