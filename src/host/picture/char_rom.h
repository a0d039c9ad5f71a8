// The character ROM of the text display, as the host draws it: 8 x 16 dots for a
// single-width code (ASCII and half-width katakana), 16 x 16 for a JIS code. The shapes come
// from GNU Unifont's Japanese hex file when it is installed, each JIS code reaching its
// Unicode character through iconv's EUC-JP tables; a code with no shape shows an empty box.
#pragma once

#include <cstdint>
#include <string>

// The Debian `unifont` package's file, the one read unless char_rom_load names another.
extern const char* const UNIFONT_JP_PATH;

// Reads the shapes from a hex file ("" or a missing file: every code an empty box). The
// first lookup loads UNIFONT_JP_PATH by itself. Returns whether the file was read.
bool char_rom_load(const std::string& hex_path);
// How many times char_rom_load has read shapes: a picture kept from before is stale once it
// changes.
uint32_t char_rom_loads();

// 16 bytes, one per dot line from the top, bit 7 the leftmost dot.
const uint8_t* rom_single_pattern(uint8_t code);
// 32 bytes: 16 dot lines of left byte, right byte. `jis` is first byte << 8 | second byte.
const uint8_t* rom_double_pattern(uint16_t jis);

// The character a code shows, for a person reading the screen: 0 when it has none.
uint32_t rom_single_unicode(uint8_t code);
uint32_t rom_double_unicode(uint16_t jis);

// Appends the UTF-8 form of a Unicode character.
void append_utf8(std::string& text, uint32_t character);
