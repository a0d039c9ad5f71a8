// What each glyph of the game's font shows, as a person reads it: the table beside the font's
// source (assets/font.text), built into the host, for the text dump of its shots. The game
// writes its own glyphs into the user-glyph RAM and their codes into text VRAM; the dump
// reads a code through this table, so that a time reads 0′17″08 and a place 1st, as on the
// screen.
#pragma once

#include <array>
#include <optional>
#include <string>

// The text of each of the 256 glyphs (UTF-8, perhaps empty); none for a glyph not listed.
using GlyphTexts = std::array<std::optional<std::string>, 256>;

// Reads a table: one glyph a line, `CODE "TEXT"` (CODE decimal or 0x-hexadecimal; within the
// quotes a backslash makes the quote or backslash after it a character of the text), a ';'
// comment after it or on a line of its own. False, with "line N: what is wrong", at the
// first line that is none of these.
bool parse_glyph_texts(const std::string& table, GlyphTexts& texts, std::string& problem);

// The table the host was built with.
const GlyphTexts& font_glyph_texts();
