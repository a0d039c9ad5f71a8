// INT 18h, the CRT and keyboard BIOS: the functions the program calls.
#include "platform/pc98/bios.h"

#include "platform/pc98/display.h"
#include "platform/pc98/keyboard.h"

namespace {

constexpr uint8_t KEY_SENSE = 0x04;          // AL group -> AH the group's keys held
constexpr uint8_t GRAPHICS_SHOW = 0x40;
constexpr uint8_t GRAPHICS_HIDE = 0x41;
constexpr uint8_t GRAPHICS_MODE = 0x42;      // CH bits 7..6: 11 all 400 lines, else 200
constexpr uint8_t MODE_ALL_LINES = 0xC0;

}  // namespace

void bios_int18(REGS* regs) {
  GraphicsState& graphics = graphics_state;
  switch (regs->h.ah) {
    case KEY_SENSE: regs->h.ah = keyboard_state.matrix[regs->h.al & 0x0F]; break;
    case GRAPHICS_SHOW: graphics.shown = true; break;
    case GRAPHICS_HIDE: graphics.shown = false; break;
    case GRAPHICS_MODE:
      // The 200-line modes show each VRAM line twice; the full 400-line mode once, until the
      // GDC is told otherwise.
      graphics.mode = regs->h.ch;
      graphics.lines_per_row = (regs->h.ch & MODE_ALL_LINES) == MODE_ALL_LINES ? 1 : 2;
      break;
  }
}
