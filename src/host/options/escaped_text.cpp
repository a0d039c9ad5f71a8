// Control bytes of outside text, shown as what they are.
#include "host/options/escaped_text.h"

#include <cstdint>

// MENDED M20: options, settings lines and paths were printed as they came, so a value could
// send the terminal a sequence (`--scale $'\e]0;X\a'` retitled it); all go through here.
std::string escaped(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (c == '\\') {
      shown += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      // Bytes of 0x80 and above too: C1 controls (0x9B opens a sequence as ESC [ does) hide
      // among them, and a byte shown is never a byte the terminal acts on.
      const char* digits = "0123456789ABCDEF";
      shown += std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
    }
  }
  return shown;
}

std::string escaped_word(const std::string& text) { return "'" + escaped(text) + "'"; }
