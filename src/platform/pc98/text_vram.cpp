// Text VRAM as DOS leaves it; the memory bus reads and writes it (memory.cpp).
#include "platform/pc98/text_vram.h"

// DOS has cleared the text screen: blanks in white.
void text_vram_reset() {
  for (auto& cell : text_state.cells) cell = 0x0020;
  for (auto& attribute : text_state.attributes) attribute = 0x00E1;
}
