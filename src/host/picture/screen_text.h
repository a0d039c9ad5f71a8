// The text screen as a person reads it: 25 lines of UTF-8, one per text row.
//
// Each character the screen shows becomes the text it shows: a user-defined glyph b (codes
// 7600h + b and 7700h + b - 80h) as the font's table gives it (glyph_text.h: 0′17″08, 1st,
// the name signs; '.' for a glyph it does not list), a character of the ROM as its Unicode
// character ('.' where it has none). A double-width character gives its text once for its
// two cells. A secret cell reads as a space, and the blanks at the end of a row are left off.
#pragma once

#include <string>

std::string screen_text();
