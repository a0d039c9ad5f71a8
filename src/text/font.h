// The program's 256 glyphs in the user-glyph RAM of the character generator.
#pragma once

#include <cstdint>

// The 256 glyphs the glyph RAM held before font_install, 8192 bytes of the far heap, until
// font_restore puts them back.
extern uint8_t* glyph_save;

constexpr int16_t FONT_INSTALLED = 0;
constexpr int16_t FONT_NO_MEMORY = 1;      // for the glyph save
constexpr int16_t FONT_FILE_UNUSABLE = 2;  // missing, unreadable, or not a 16 x 16 font

// Each failure prints its message and leaves the glyph RAM untouched.
int16_t font_install(const char* path);
void font_restore();
void cg_read_glyphs(uint16_t count, uint16_t code, uint8_t* dest);
void cg_write_glyphs(uint16_t count, uint16_t code, const uint8_t* src);
