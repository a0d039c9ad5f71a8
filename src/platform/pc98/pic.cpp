// The two 8259A interrupt controllers. The master takes IRQ 0..7 to INT 08h..0Fh, the slave
// its lines 0..7 to INT 10h..17h, and the slave's output enters the master at IR7.
//
// Both run as DOS leaves them: edge-triggered (a raised line stays requested until it is
// acknowledged, masked or not), fully nested (a line in service holds back itself and every
// line of lower priority, line 0 the highest), ended by an end-of-interrupt command.
#include "platform/pc98/devices.h"
#include "platform/pc98.h"

namespace {

// Power-on masks as DOS leaves them: on the master the timer, keyboard and the slave's IR7
// are open, the vertical sync (IR2) is closed; on the slave the floppy lines are open, the
// mouse (IR5) is closed.
constexpr uint8_t MASTER_POWER_ON_MASK = 0x7C;
constexpr uint8_t SLAVE_POWER_ON_MASK = 0xF9;

// OCW2 and OCW3 as the command port tells them apart.
constexpr uint8_t ICW1_BIT = 0x10;
constexpr uint8_t OCW3_BIT = 0x08;
constexpr uint8_t OCW3_READ_REGISTER = 0x02;  // with bit 0: 1 ISR, 0 IRR
constexpr uint8_t OCW2_NON_SPECIFIC_EOI = 0x20;
constexpr uint8_t OCW2_SPECIFIC_EOI = 0x60;  // | line

// The line that the controller would pass on now, or -1.
int highest_request(const PicState& pic, uint8_t requests) {
  uint8_t open = static_cast<uint8_t>(requests & ~pic.mask);
  for (int line = 0; line < 8; ++line) {
    uint8_t bit = static_cast<uint8_t>(1u << line);
    if (pic.in_service & bit) return -1;
    if (open & bit) return line;
  }
  return -1;
}

uint8_t master_requests() {
  Pc98State& m = pc98_state;
  uint8_t cascade = highest_request(m.slave, m.slave.requests) >= 0 ? (1u << IRQ_CASCADE) : 0;
  return static_cast<uint8_t>(m.master.requests | cascade);
}

void end_of_interrupt(PicState& pic) {
  for (int line = 0; line < 8; ++line) {
    uint8_t bit = static_cast<uint8_t>(1u << line);
    if (pic.in_service & bit) {
      pic.in_service = static_cast<uint8_t>(pic.in_service & ~bit);
      return;
    }
  }
}

void command_write(PicState& pic, uint8_t value) {
  if (value & ICW1_BIT) return;  // DOS has initialised both; nothing re-initialises them
  if (value & OCW3_BIT) {
    if (value & OCW3_READ_REGISTER) pic.read_isr = (value & 0x01) != 0;
    return;
  }
  if (value == OCW2_NON_SPECIFIC_EOI) {
    end_of_interrupt(pic);
  } else if ((value & 0xF8) == OCW2_SPECIFIC_EOI) {
    pic.in_service = static_cast<uint8_t>(pic.in_service & ~(1u << (value & 7)));
  }
}

}  // namespace

void pic_reset() {
  Pc98State& m = pc98_state;
  m.master = PicState{MASTER_POWER_ON_MASK, 0, 0, false};
  m.slave = PicState{SLAVE_POWER_ON_MASK, 0, 0, false};
}

void pic_write(uint16_t port, uint8_t value) {
  Pc98State& m = pc98_state;
  switch (port) {
    case PORT_PIC_MASTER_COMMAND: command_write(m.master, value); break;
    case PORT_PIC_MASTER_MASK: m.master.mask = value; break;
    case PORT_PIC_SLAVE_COMMAND: command_write(m.slave, value); break;
    case PORT_PIC_SLAVE_MASK: m.slave.mask = value; break;
  }
}

uint8_t pic_read(uint16_t port) {
  Pc98State& m = pc98_state;
  switch (port) {
    case PORT_PIC_MASTER_COMMAND:
      return m.master.read_isr ? m.master.in_service : master_requests();
    case PORT_PIC_MASTER_MASK: return m.master.mask;
    case PORT_PIC_SLAVE_COMMAND: return m.slave.read_isr ? m.slave.in_service : m.slave.requests;
    case PORT_PIC_SLAVE_MASK: return m.slave.mask;
  }
  return 0xFF;
}

void pic_raise_master(int line) {
  pc98_state.master.requests = static_cast<uint8_t>(pc98_state.master.requests | (1u << line));
}

void pic_raise_slave(int line) {
  pc98_state.slave.requests = static_cast<uint8_t>(pc98_state.slave.requests | (1u << line));
}

// The processor's interrupt acknowledge: the vector of the line taken into service, or -1.
int pic_acknowledge() {
  Pc98State& m = pc98_state;
  if ((m.master.requests | m.slave.requests) == 0) return -1;
  int line = highest_request(m.master, master_requests());
  if (line < 0) return -1;
  m.master.in_service = static_cast<uint8_t>(m.master.in_service | (1u << line));
  if (line == IRQ_CASCADE) {
    int slave_line = highest_request(m.slave, m.slave.requests);
    m.slave.in_service = static_cast<uint8_t>(m.slave.in_service | (1u << slave_line));
    m.slave.requests = static_cast<uint8_t>(m.slave.requests & ~(1u << slave_line));
    return SLAVE_VECTOR_BASE + slave_line;
  }
  m.master.requests = static_cast<uint8_t>(m.master.requests & ~(1u << line));
  return MASTER_VECTOR_BASE + line;
}

// What the BIOS's own handlers do for a line nobody hooked: end the interrupt, so that the
// line does not stay in service and hold back every line below it.
void pic_default_master_handler() { end_of_interrupt(pc98_state.master); }
void pic_default_slave_handler() {
  end_of_interrupt(pc98_state.slave);
  if (pc98_state.slave.in_service == 0) end_of_interrupt(pc98_state.master);
}
