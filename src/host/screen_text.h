// The text screen as a person reads it: 25 lines of UTF-8, one per text row.
//
// Each character the screen shows becomes one character of the line: a user-defined glyph b
// (codes 7600h + b and 7700h + b - 80h) as the ASCII character b when b is 20h..7Eh and '.'
// otherwise, a character of the ROM as its Unicode character ('.' where it has none). A
// double-width character gives one character for its two cells. A secret cell reads as a
// space, and the blanks at the end of a row are left off.
#pragma once

#include <string>

std::string screen_text();
