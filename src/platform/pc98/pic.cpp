// The two 8259A interrupt controllers. The master takes IRQ 0..7 to INT 08h..0Fh, the slave
// its lines 0..7 to INT 10h..17h, and the slave's output enters the master at IR7.
//
// Both run as DOS leaves them: edge-triggered (a raised line stays requested until it is
// acknowledged, masked or not), fully nested (a line in service holds back itself and every
// line of lower priority, line 0 the highest), ended by an end-of-interrupt command.
#include "platform/pc98/pic.h"

#include "platform/face/pc98.h"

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
  uint8_t cascade = highest_request(pic_slave, pic_slave.requests) >= 0 ? (1u << IRQ_CASCADE) : 0;
  return static_cast<uint8_t>(pic_master.requests | cascade);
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
  pic_master = PicState{MASTER_POWER_ON_MASK, 0, 0, false};
  pic_slave = PicState{SLAVE_POWER_ON_MASK, 0, 0, false};
}

void pic_write(uint16_t port, uint8_t value) {
  switch (port) {
    case PORT_PIC_MASTER_COMMAND: command_write(pic_master, value); break;
    case PORT_PIC_MASTER_MASK: pic_master.mask = value; break;
    case PORT_PIC_SLAVE_COMMAND: command_write(pic_slave, value); break;
    case PORT_PIC_SLAVE_MASK: pic_slave.mask = value; break;
  }
}

uint8_t pic_read(uint16_t port) {
  switch (port) {
    case PORT_PIC_MASTER_COMMAND:
      return pic_master.read_isr ? pic_master.in_service : master_requests();
    case PORT_PIC_MASTER_MASK: return pic_master.mask;
    case PORT_PIC_SLAVE_COMMAND:
      return pic_slave.read_isr ? pic_slave.in_service : pic_slave.requests;
    case PORT_PIC_SLAVE_MASK: return pic_slave.mask;
  }
  return 0xFF;
}

void pic_raise_master(int line) {
  pic_master.requests = static_cast<uint8_t>(pic_master.requests | (1u << line));
}

void pic_raise_slave(int line) {
  pic_slave.requests = static_cast<uint8_t>(pic_slave.requests | (1u << line));
}

// The processor's interrupt acknowledge: the vector of the line taken into service, or -1.
int pic_acknowledge() {
  if ((pic_master.requests | pic_slave.requests) == 0) return -1;
  int line = highest_request(pic_master, master_requests());
  if (line < 0) return -1;
  pic_master.in_service = static_cast<uint8_t>(pic_master.in_service | (1u << line));
  if (line == IRQ_CASCADE) {
    int slave_line = highest_request(pic_slave, pic_slave.requests);
    pic_slave.in_service = static_cast<uint8_t>(pic_slave.in_service | (1u << slave_line));
    pic_slave.requests = static_cast<uint8_t>(pic_slave.requests & ~(1u << slave_line));
    return SLAVE_VECTOR_BASE + slave_line;
  }
  pic_master.requests = static_cast<uint8_t>(pic_master.requests & ~(1u << line));
  return MASTER_VECTOR_BASE + line;
}

// What the BIOS's own handlers do for a line nobody hooked: end the interrupt, so that the
// line does not stay in service and hold back every line below it.
void pic_default_master_handler() { end_of_interrupt(pic_master); }
void pic_default_slave_handler() {
  end_of_interrupt(pic_slave);
  if (pic_slave.in_service == 0) end_of_interrupt(pic_master);
}
