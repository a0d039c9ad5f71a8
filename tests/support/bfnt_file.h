// Small BFNT image files made in the tests.
#pragma once

#include <cstdint>
#include <string>

struct BfntFile {
  uint8_t colour = 0;  // bit 7: a palette follows; bits 0..6: depth
  int16_t width = 8, height = 1, first = 0, last = 0;
  std::string palette;  // the palette bytes as they are stored
  std::string data;     // the character data as it is stored

  std::string bytes() const {
    std::string b = "BFNT\x1a";
    b += static_cast<char>(colour);
    b += std::string(2, '\0');
    for (int16_t v : {width, height, first, last}) {
      b += static_cast<char>(v & 0xFF);
      b += static_cast<char>((v >> 8) & 0xFF);
    }
    b += std::string(16, '\0');
    return b + palette + data;
  }
};

// The file of a header with these fields and no palette, then the characters' bytes.
inline std::string bfnt(uint8_t colour, int16_t width, int16_t height, int16_t first,
                        int16_t last, const std::string& data) {
  BfntFile f;
  f.colour = colour;
  f.width = width;
  f.height = height;
  f.first = first;
  f.last = last;
  f.data = data;
  return f.bytes();
}

// A 16 x 16, one-bit font of `count` glyphs whose bytes are all different from glyph to glyph.
inline BfntFile font_file(int count) {
  BfntFile f;
  f.width = 16;
  f.height = 16;
  f.first = 0;
  f.last = static_cast<int16_t>(count - 1);
  for (int g = 0; g < count; ++g) {
    for (int i = 0; i < 32; ++i) f.data += static_cast<char>((g * 7 + i * 29 + (i & 1) * 101) & 0xFF);
  }
  return f;
}
