// The page's iconv: EUC-JP to UTF-32LE, for the double-width characters whose shapes the
// page's character ROM holds (rom_subset.py writes their table at build time). The C
// library's own converter carries the tables of every East Asian character set, more than
// a hundred kilobytes of the page; the character ROM (char_rom.cpp) is its only user here,
// and a code this converter does not know gets the empty box there, as a code the ROM file
// has no shape for does.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

struct JisCharacter {
  uint16_t jis;  // first byte << 8 | second byte, each 21h..7Eh
  uint32_t unicode;
};

constexpr JisCharacter Known[] = {
#include "web_jis_table.inc"
};

// The one conversion there is; iconv_t is a pointer to it.
int euc_jp_to_utf32le;

uint32_t unicode_of(uint16_t jis) {
  for (const JisCharacter& character : Known) {
    if (character.jis == jis) return character.unicode;
  }
  return 0;
}

}  // namespace

extern "C" {

iconv_t iconv_open(const char* to, const char* from) {
  if (std::strcmp(to, "UTF-32LE") != 0 || std::strcmp(from, "EUC-JP") != 0) {
    errno = EINVAL;
    return iconv_t(-1);
  }
  return iconv_t(&euc_jp_to_utf32le);
}

int iconv_close(iconv_t) { return 0; }

size_t iconv(iconv_t converter, char** in, size_t* in_left, char** out, size_t* out_left) {
  if (converter != iconv_t(&euc_jp_to_utf32le)) {
    errno = EBADF;
    return size_t(-1);
  }
  if (in == nullptr || *in == nullptr) return 0;  // no shift state to reset
  while (*in_left > 0) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(*in);
    uint32_t unicode = 0;
    size_t length = 1;
    if (bytes[0] < 0x80) {
      unicode = bytes[0];
    } else {
      length = 2;
      if (*in_left < 2) {
        errno = EINVAL;
        return size_t(-1);
      }
      if (bytes[0] >= 0xA1 && bytes[1] >= 0xA1) {
        unicode = unicode_of(uint16_t((bytes[0] & 0x7F) << 8 | (bytes[1] & 0x7F)));
      }
      if (unicode == 0) {
        errno = EILSEQ;
        return size_t(-1);
      }
    }
    if (*out_left < 4) {
      errno = E2BIG;
      return size_t(-1);
    }
    for (int i = 0; i < 4; ++i) (*out)[i] = char(unicode >> (8 * i));
    *out += 4;
    *out_left -= 4;
    *in += length;
    *in_left -= length;
  }
  return 0;
}

}  // extern "C"
