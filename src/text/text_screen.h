// The text screen: the program's own double-width glyphs written straight into text VRAM,
// and the console layer of control sequences.
#pragma once

#include <cstdint>

#include "platform/face/pc98.h"
#include "text/screen_spaces.h"

constexpr uint16_t ATTR_BLACK = 0x01;
constexpr uint16_t ATTR_BLUE = 0x21;
constexpr uint16_t ATTR_RED = 0x41;
constexpr uint16_t ATTR_RED_REVERSE = 0x45;
constexpr uint16_t ATTR_WHITE = 0xE1;

void text_put_glyph(TextColumn col, TextRow row, uint16_t attr, uint8_t code);
void text_put_string(TextColumn col, TextRow row, uint16_t attr, const char* s);
void con_puts(const char* s);
void con_putc(uint8_t c);
void con_locate(uint8_t col, uint8_t row);
void con_color(int16_t index);
void text_clear_screen();  // "\e[2J" to the standard output
