// The I/O bus: every port the stand-in answers, and the device behind it. Each access is a
// safe point (a write's one at which nobody waits); ports nobody answers read FFh and ignore
// writes.
#include "platform/face/cpu.h"
#include "platform/face/pc98.h"
#include "platform/pc98/clock.h"
#include "platform/pc98/display.h"
#include "platform/pc98/gdc.h"
#include "platform/pc98/glyph_ram.h"
#include "platform/pc98/grcg.h"
#include "platform/pc98/mouse.h"
#include "platform/pc98/palette.h"
#include "platform/pc98/pic.h"
#include "platform/pc98/vsync.h"

namespace {

void write_port(uint16_t port, uint8_t value) {
  // The charger's tiles are written four times for each mode write, before every primitive:
  // the port written most often is tested first.
  if (port == PORT_GRCG_TILE) {
    grcg_write_tile(value);
    return;
  }
  switch (port) {
    case PORT_PIC_MASTER_COMMAND:
    case PORT_PIC_MASTER_MASK:
    case PORT_PIC_SLAVE_COMMAND:
    case PORT_PIC_SLAVE_MASK: pic_write(port, value); break;
    case PORT_VSYNC_ARM: vsync_arm(); break;
    case PORT_MODE_FLIP_FLOP:
    case PORT_CG_CODE_LOW:
    case PORT_CG_CODE_HIGH:
    case PORT_CG_LINE:
    case PORT_CG_DATA: glyph_ram_write(port, value); break;
    case PORT_COLOUR_MODE: colour_mode_write(value); break;
    case PORT_GRCG_MODE: grcg_write_mode(value); break;
    case PORT_GRCG_TILE: grcg_write_tile(value); break;
    case PORT_GDC_STATUS_PARAMETER:
    case PORT_GDC_COMMAND: gdc_write(port, value); break;
    case PORT_DISPLAY_PAGE:
    case PORT_DRAW_PAGE: display_page_write(port, value); break;
    case PORT_PALETTE_INDEX:
    case PORT_PALETTE_GREEN:
    case PORT_PALETTE_RED:
    case PORT_PALETTE_BLUE: palette_write(port, value); break;
    case PORT_MOUSE_C:
    case PORT_MOUSE_CONTROL:
    case PORT_MOUSE_RATE: mouse_write(port, value); break;
  }
}

uint8_t read_port(uint16_t port) {
  switch (port) {
    case PORT_PIC_MASTER_COMMAND:
    case PORT_PIC_MASTER_MASK:
    case PORT_PIC_SLAVE_COMMAND:
    case PORT_PIC_SLAVE_MASK: return pic_read(port);
    case PORT_TEXT_GDC_STATUS: return text_gdc_status();
    case PORT_CG_DATA: return glyph_ram_read(port);
    case PORT_GDC_STATUS_PARAMETER: return gdc_status();
    case PORT_PALETTE_INDEX:
    case PORT_PALETTE_GREEN:
    case PORT_PALETTE_RED:
    case PORT_PALETTE_BLUE: return palette_read(port);
    case PORT_MOUSE_A:
    case PORT_MOUSE_B:
    case PORT_MOUSE_C: return mouse_read(port);
  }
  return 0xFF;
}

}  // namespace

void outp(uint16_t port, uint8_t value) {
  port_write_safe_point();
  write_port(port, value);
}

void outpw(uint16_t port, uint16_t value) {
  port_write_safe_point();
  write_port(port, static_cast<uint8_t>(value));
}

uint8_t inp(uint16_t port) {
  safe_point();
  return read_port(port);
}
