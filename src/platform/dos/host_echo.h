// The console's copy of its text for the host's terminal. While the function-key line shows
// (before the game sets up its display and after it shuts it down) every character goes to
// the host's standard output as it comes; while the display is up only whole lines that hold
// something other than blanks go to the host's standard error. Both in UTF-8.
#pragma once

#include <cstdint>
#include <cstdio>

void echo_reset(FILE* out, FILE* err);  // nullptr mutes that stream

// One character as the console took it: a single byte or a Shift-JIS pair.
void echo_character(const uint8_t* bytes, int length, bool display_up);
void echo_line_end(bool display_up);
// The text being collected for the error stream ends where it stands (the cursor moved away,
// the screen was cleared, the display went down).
void echo_break_line();
void echo_flush();  // after each call into the console
