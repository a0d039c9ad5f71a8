// The program's 256 glyphs in the user-glyph RAM of the character generator.
#pragma once

#include <cstdint>

// The 256 glyphs the glyph RAM held before font_install, 8192 bytes of the far heap, until
// font_restore puts them back.
extern uint8_t* glyph_save;

int16_t font_install(const char* path);  // 0 installed, 1 no memory, 2 font file unusable
void font_restore();
void cg_read_glyphs(uint16_t count, uint16_t code, uint8_t* dest);
void cg_write_glyphs(uint16_t count, uint16_t code, const uint8_t* src);
