// The DOS console of the PC-9801: it takes the bytes of the standard output, of INT 29h and
// of the character functions of INT 21h, interprets the escape sequences and Shift-JIS text,
// and writes text VRAM at the cursor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/config.h"

// Console state, for the tests and the readable text dump.
struct ConsoleState {
  uint8_t row, column;        // cursor
  uint8_t attribute;          // current attribute
  bool function_keys_hidden;  // ESC[>1h: the display is up, text is echoed to stderr
  bool cursor_hidden;         // ESC[>5h
};
ConsoleState& console();

void console_reset(const MachineConfig& config);  // power-on: screen cleared, white, home
void console_end_of_process();  // a sequence or a character left half-sent is dropped

// text_mode: the stream of a text-mode handle, whose LF goes out as CR LF.
// Every byte has taken effect on the screen and reached the host echo when this returns.
void console_write(const uint8_t* bytes, size_t count, bool text_mode);
