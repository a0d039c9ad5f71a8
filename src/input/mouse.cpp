// The bus mouse: an 8255 parallel interface whose movement counters and buttons are read by
// an interrupt handler 120 times a second, kept in MouseState for the screens.
#include "input/mouse.h"

#include "platform/face/cpu.h"
#include "platform/face/dos.h"
#include "platform/face/pc98.h"

MouseStateFields MouseState;
InterruptHandler mouse_saved_vector = nullptr;
bool mouse_installed = false;

namespace {

// The 8255 of the bus-mouse interface. Port A is read: bits 0..3 carry the nibble that port C
// selects, bit 7 is the left button and bit 5 the right one, each 0 while pressed. Port C is
// written: bit 7 latches the counters, bit 6 picks Y (else X), bit 5 the high nibble (else
// the low one), bit 4 set keeps the interface from raising its interrupt.
// Port BFDBh, the rate: 0 picks the fastest, 120 interrupts a second.

constexpr uint8_t MODE_A_IN_BC_OUT = 0x90;   // mode word: port A input, ports B and C output
constexpr uint8_t INTERFACE_IRQ_OFF = 0x09;  // bit-set command: port C bit 4 := 1
constexpr uint8_t INTERFACE_IRQ_ON = 0x08;   // bit-reset command: port C bit 4 := 0
constexpr uint8_t LATCH_ON = 0x0F;           // bit-set command: port C bit 7 := 1

// Port C values while the handler reads: latch held, interface interrupt off.
constexpr uint8_t READ_X_LOW = 0x90;
constexpr uint8_t READ_X_HIGH = 0xB0;
constexpr uint8_t READ_Y_LOW = 0xD0;
constexpr uint8_t READ_Y_HIGH = 0xF0;
constexpr uint8_t LATCH_RELEASED = 0x10;

constexpr uint8_t LEFT_UP = 0x80;   // port A bits, active low
constexpr uint8_t RIGHT_UP = 0x20;

// The interrupt controllers: the mouse is line 5 of the slave, raising INT 15h; the slave is
// cascaded on the master, so the master needs its own end-of-interrupt once the slave has
// nothing else in service.
constexpr uint8_t MOUSE_LINE = 1u << SLAVE_IRQ_MOUSE;

constexpr int8_t DEFAULT_DIVISOR = 30;  // 30 / 30: one position step per count

// One counter, read as two nibbles while the latch holds it; the low read also samples the
// buttons on port A.
int8_t read_counter(uint8_t select_low, uint8_t select_high, uint8_t* sample) {
  outp(PORT_MOUSE_C, select_low);
  uint8_t low = inp(PORT_MOUSE_A);
  if (sample != nullptr) {
    *sample = low;
  }
  outp(PORT_MOUSE_C, select_high);
  uint8_t high = inp(PORT_MOUSE_A);
  return static_cast<int8_t>(((high & 0x0F) << 4) | (low & 0x0F));
}

int8_t scale(int8_t count) {
  int8_t divisor = MouseState.divisor;
  if (divisor <= 0) {
    // A number the command line could not bound wrapped into the byte; it meant a slow mouse.
    divisor = 127;
  }
  int16_t product = static_cast<int16_t>(count * 30);
  // FAITHFUL F02: the remainder is dropped at every interrupt, so with a divisor above 30 a
  // movement slower than one step an interrupt is lost.
  int16_t quotient = static_cast<int16_t>(product / divisor);
  // A small divisor and a fast movement give more than a byte holds; the movement is kept in
  // its direction at the largest step rather than wrapping to the opposite one.
  if (quotient > 127) {
    quotient = 127;
  } else if (quotient < -128) {
    quotient = -128;
  }
  return static_cast<int8_t>(quotient);
}

int16_t move_and_clamp(int16_t position, int8_t step, int16_t low, int16_t high) {
  int16_t sum = static_cast<int16_t>(position + step);
  if (sum < low) {
    sum = low;
  }
  if (sum > high) {
    sum = high;
  }
  return sum;
}

}  // namespace

void mouse_install(int16_t x, int16_t y, int16_t x_min, int16_t y_min, int16_t x_max,
                   int16_t y_max) {
  mouse_set(x, y, x_min, y_min, x_max, y_max);
  MouseState.divisor = DEFAULT_DIVISOR;
  MouseState.dx = 0;

  disable();
  outp(PORT_MOUSE_CONTROL, MODE_A_IN_BC_OUT);
  outp(PORT_MOUSE_CONTROL, INTERFACE_IRQ_OFF);
  outp(PORT_MOUSE_CONTROL, LATCH_ON);
  outp(PORT_MOUSE_RATE, 0);
  if (!mouse_installed) {
    mouse_saved_vector = dos_getvect(INT_MOUSE);
    mouse_installed = true;
  }
  dos_setvect(INT_MOUSE, mouse_interrupt);
  outp(PORT_PIC_SLAVE_MASK, inp(PORT_PIC_SLAVE_MASK) & ~MOUSE_LINE);
  outp(PORT_MOUSE_CONTROL, INTERFACE_IRQ_ON);
  enable();
}

void mouse_set(int16_t x, int16_t y, int16_t x_min, int16_t y_min, int16_t x_max,
               int16_t y_max) {
  MouseState.x = x;
  MouseState.y = y;
  MouseState.x_min = x_min;
  MouseState.x_max = x_max;
  MouseState.y_min = y_min;
  MouseState.y_max = y_max;
}

void mouse_remove() {
  if (!mouse_installed) {
    return;
  }
  disable();
  outp(PORT_PIC_SLAVE_MASK, inp(PORT_PIC_SLAVE_MASK) | MOUSE_LINE);
  dos_setvect(INT_MOUSE, mouse_saved_vector);
  mouse_installed = false;
  enable();
}

void mouse_interrupt() {
  outp(PORT_MOUSE_CONTROL, INTERFACE_IRQ_OFF);
  outp(PORT_PIC_SLAVE_MASK, inp(PORT_PIC_SLAVE_MASK) | MOUSE_LINE);

  int8_t count = read_counter(READ_X_LOW, READ_X_HIGH, nullptr);
  MouseState.dx = scale(count);
  MouseState.x = move_and_clamp(MouseState.x, MouseState.dx, MouseState.x_min, MouseState.x_max);

  uint8_t sample = 0;
  count = read_counter(READ_Y_LOW, READ_Y_HIGH, &sample);
  MouseState.y = move_and_clamp(MouseState.y, scale(count), MouseState.y_min, MouseState.y_max);

  MouseState.left = (sample & LEFT_UP) ? 0 : 0xFF;
  MouseState.right = (sample & RIGHT_UP) ? 0 : 0xFF;

  outp(PORT_MOUSE_C, LATCH_RELEASED);

  outp(PORT_PIC_SLAVE_COMMAND, PIC_END_OF_INTERRUPT);
  outp(PORT_PIC_SLAVE_COMMAND, PIC_READ_IN_SERVICE);
  if (inp(PORT_PIC_SLAVE_COMMAND) == 0) {
    outp(PORT_PIC_MASTER_COMMAND, PIC_END_OF_INTERRUPT);
  }

  outp(PORT_PIC_SLAVE_MASK, inp(PORT_PIC_SLAVE_MASK) & ~MOUSE_LINE);
  enable();
  outp(PORT_MOUSE_CONTROL, INTERFACE_IRQ_ON);
}
