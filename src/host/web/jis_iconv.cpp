// The page's iconv: the two conversions the program asks for, EUC-JP to UTF-32LE (the
// character ROM, char_rom.cpp) and Shift_JIS to UTF-8 (the console's text for the host,
// host_echo.cpp), through one table of JIS X 0208 (rom_subset.py writes it at build time;
// for every code it gives what the desktop's C library gives). The C library's own converter
// carries the tables of every East Asian character set, more than a hundred kilobytes of the
// page. Codes outside JIS X 0208 (NEC's and other vendors' rows) are not converted.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

constexpr int JIS_SPAN = 94;  // rows and cells run from 21h to 7Eh
constexpr uint16_t Jis0208[JIS_SPAN][JIS_SPAN] = {
#include "web_jis_table.inc"
};

enum class Conversion { euc_jp_to_utf32le, shift_jis_to_utf8 };
Conversion Conversions[] = {Conversion::euc_jp_to_utf32le, Conversion::shift_jis_to_utf8};

// 0 when the code has no character.
uint32_t jis_unicode(int first, int second) {
  if (first < 0x21 || first > 0x7E || second < 0x21 || second > 0x7E) return 0;
  return Jis0208[first - 0x21][second - 0x21];
}

// One character from the input: its length in bytes (0 when the input ends inside it) and
// the Unicode character (0 when the bytes have none).
int euc_jp_character(const uint8_t* bytes, size_t left, uint32_t& unicode) {
  if (bytes[0] < 0x80) {
    unicode = bytes[0];
    return 1;
  }
  if (left < 2) return 0;
  const bool both_high = bytes[0] >= 0xA1 && bytes[1] >= 0xA1;
  unicode = both_high ? jis_unicode(bytes[0] & 0x7F, bytes[1] & 0x7F) : 0;
  return 2;
}

int shift_jis_character(const uint8_t* bytes, size_t left, uint32_t& unicode) {
  const uint8_t lead = bytes[0];
  if (lead < 0x80) {
    unicode = lead;
    return 1;
  }
  if (lead >= 0xA1 && lead <= 0xDF) {  // half-width katakana
    unicode = 0xFF61 + (lead - 0xA1);
    return 1;
  }
  if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF))) {
    unicode = 0;
    return 1;
  }
  if (left < 2) return 0;
  const uint8_t trail = bytes[1];
  unicode = 0;
  if (trail < 0x40 || trail > 0xFC || trail == 0x7F) return 2;
  // Each lead byte holds two rows of JIS: the odd one in 40h..9Eh, the even one in 9Fh..FCh.
  const int pair = lead - (lead <= 0x9F ? 0x81 : 0xC1);
  if (trail >= 0x9F) {
    unicode = jis_unicode(2 * pair + 0x22, trail - 0x7E);
  } else {
    unicode = jis_unicode(2 * pair + 0x21, trail - (trail < 0x7F ? 0x1F : 0x20));
  }
  return 2;
}

int utf32le(uint32_t c, char* out) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(c >> (8 * i));
  return 4;
}

int utf8(uint32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | c >> 6);
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | c >> 12);
  out[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
  out[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}

}  // namespace

extern "C" {

iconv_t iconv_open(const char* to, const char* from) {
  if (std::strcmp(to, "UTF-32LE") == 0 && std::strcmp(from, "EUC-JP") == 0) {
    return reinterpret_cast<iconv_t>(&Conversions[0]);
  }
  if (std::strcmp(to, "UTF-8") == 0 && std::strcmp(from, "SHIFT_JIS") == 0) {
    return reinterpret_cast<iconv_t>(&Conversions[1]);
  }
  errno = EINVAL;
  return reinterpret_cast<iconv_t>(-1);
}

int iconv_close(iconv_t) { return 0; }

size_t iconv(iconv_t converter, char** in, size_t* in_left, char** out, size_t* out_left) {
  const auto* conversion = reinterpret_cast<const Conversion*>(converter);
  if (conversion != &Conversions[0] && conversion != &Conversions[1]) {
    errno = EBADF;
    return static_cast<size_t>(-1);
  }
  if (in == nullptr || *in == nullptr) return 0;  // neither has a shift state to reset
  const bool to_utf8 = *conversion == Conversion::shift_jis_to_utf8;
  while (*in_left > 0) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(*in);
    uint32_t unicode = 0;
    const int length = to_utf8 ? shift_jis_character(bytes, *in_left, unicode)
                               : euc_jp_character(bytes, *in_left, unicode);
    if (length == 0) {
      errno = EINVAL;  // the input ends inside a character
      return static_cast<size_t>(-1);
    }
    if (unicode == 0 && bytes[0] != 0) {
      errno = EILSEQ;
      return static_cast<size_t>(-1);
    }
    char encoded[4];
    const int size = to_utf8 ? utf8(unicode, encoded) : utf32le(unicode, encoded);
    if (*out_left < static_cast<size_t>(size)) {
      errno = E2BIG;
      return static_cast<size_t>(-1);
    }
    std::memcpy(*out, encoded, static_cast<size_t>(size));
    *out += size;
    *out_left -= static_cast<size_t>(size);
    *in += length;
    *in_left -= static_cast<size_t>(length);
  }
  return 0;
}

}  // extern "C"
