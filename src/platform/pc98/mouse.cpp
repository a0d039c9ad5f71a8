// The bus-mouse interface: an 8255 whose port A (7FD9h) the processor reads and whose port C
// (7FDDh) it writes, with the control port at 7FDFh and the interrupt rate at BFDBh.
//
// Port C: bit 7 latch (on its rise the movement counted since the previous latch becomes the
// latched count), bit 6 selects Y (else X), bit 5 the high nibble (else the low), bit 4 set
// keeps the interface's interrupt off. Port A: bits 0..3 the selected nibble of the latched
// signed 8-bit count, bit 7 the left button and bit 5 the right, each 0 while pressed. A count
// beyond -128..127 is reported as far as it goes; the rest waits for the next latch.
#include "platform/pc98/mouse.h"

#include "platform/face/pc98.h"
#include "platform/pc98/pic.h"

namespace {

constexpr uint8_t PORT_C_LATCH = 0x80;
constexpr uint8_t PORT_C_SELECT_Y = 0x40;
constexpr uint8_t PORT_C_HIGH_NIBBLE = 0x20;
constexpr uint8_t PORT_C_INTERRUPT_OFF = 0x10;
constexpr uint8_t CONTROL_MODE_WORD = 0x80;
constexpr uint8_t PORT_A_LEFT_UP = 0x80;
constexpr uint8_t PORT_A_RIGHT_UP = 0x20;
constexpr uint8_t PORT_A_UNUSED = 0x50;  // no middle button; these read as 1

// Movement the host may pile up before any latch, kept well inside int.
constexpr int PENDING_LIMIT = 1 << 24;

uint64_t ticks;  // of the interface's clock, for the slower rates

int8_t take_latched(int& pending) {
  int count = pending < -128 ? -128 : pending > 127 ? 127 : pending;
  pending -= count;
  return static_cast<int8_t>(count);
}

void set_port_c(uint8_t value) {
  MouseInterfaceState& mouse = mouse_state;
  bool rise = !(mouse.port_c & PORT_C_LATCH) && (value & PORT_C_LATCH);
  mouse.port_c = value;
  if (rise) {
    mouse.latched_x = take_latched(mouse.pending_x);
    mouse.latched_y = take_latched(mouse.pending_y);
  }
}

uint8_t port_a() {
  const MouseInterfaceState& mouse = mouse_state;
  auto count = static_cast<uint8_t>((mouse.port_c & PORT_C_SELECT_Y) ? mouse.latched_y
                                                                      : mouse.latched_x);
  uint8_t nibble = (mouse.port_c & PORT_C_HIGH_NIBBLE) ? count >> 4 : count & 0x0F;
  return static_cast<uint8_t>(PORT_A_UNUSED | (mouse.left ? 0 : PORT_A_LEFT_UP) |
                              (mouse.right ? 0 : PORT_A_RIGHT_UP) | nibble);
}

int add_pending(int pending, int delta) {
  long long sum = static_cast<long long>(pending) + delta;
  if (sum > PENDING_LIMIT) return PENDING_LIMIT;
  if (sum < -PENDING_LIMIT) return -PENDING_LIMIT;
  return static_cast<int>(sum);
}

}  // namespace

void mouse_reset() {
  mouse_state = MouseInterfaceState{};
  mouse_state.port_c = PORT_C_INTERRUPT_OFF;
  ticks = 0;
}

uint8_t mouse_read(uint16_t port) {
  switch (port) {
    case PORT_MOUSE_A: return port_a();
    case PORT_MOUSE_C: return mouse_state.port_c;
  }
  return 0xFF;
}

void mouse_write(uint16_t port, uint8_t value) {
  MouseInterfaceState& mouse = mouse_state;
  switch (port) {
    case PORT_MOUSE_C: set_port_c(value); break;
    case PORT_MOUSE_CONTROL:
      if (value & CONTROL_MODE_WORD) {
        set_port_c(0);  // a mode word clears the output latches
      } else {
        // Bit set/reset: bits 1..3 the bit of port C, bit 0 its new state.
        auto bit = static_cast<uint8_t>(1u << ((value >> 1) & 7));
        set_port_c(static_cast<uint8_t>((value & 1) ? mouse.port_c | bit : mouse.port_c & ~bit));
      }
      break;
    case PORT_MOUSE_RATE: mouse.rate = value & 3; break;
  }
}

// The clock runs at mouse_hz; rate n raises the interrupt on every 2^n-th tick (120, 60, 30,
// 15 per second at the usual 120 Hz).
void mouse_tick() {
  const MouseInterfaceState& mouse = mouse_state;
  ++ticks;
  if (ticks % (1u << mouse.rate) != 0) return;
  if (!(mouse.port_c & PORT_C_INTERRUPT_OFF)) pic_raise_slave(SLAVE_IRQ_MOUSE);
}

void mouse_move(int dx, int dy) {
  MouseInterfaceState& mouse = mouse_state;
  mouse.pending_x = add_pending(mouse.pending_x, dx);
  mouse.pending_y = add_pending(mouse.pending_y, dy);
}

void mouse_button(bool left, bool down) {
  if (left) {
    mouse_state.left = down;
  } else {
    mouse_state.right = down;
  }
}
