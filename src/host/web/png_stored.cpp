// The shots' PNG files in the page, where there is no libpng: the same picture (8-bit RGB,
// no varying chunk) in deflate's stored blocks, uncompressed. A decoder reads the same
// pixels as from the native host's file; the bytes of the file differ.
#include <array>
#include <cstdio>
#include <string>

#include "host/picture/shot.h"

namespace {

uint32_t crc32(const std::string& bytes, size_t from) {
  static const auto Table = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return table;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = from; i < bytes.size(); ++i) {
    c = Table[(c ^ static_cast<uint8_t>(bytes[i])) & 0xFF] ^ (c >> 8);
  }
  return c ^ 0xFFFFFFFFu;
}

void put32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

// Length, type, data, and the CRC of type and data.
void chunk(std::string& png, const char* type, const std::string& data) {
  put32(png, static_cast<uint32_t>(data.size()));
  size_t start = png.size();
  png += type;
  png += data;
  put32(png, crc32(png, start));
}

}  // namespace

std::string write_png(const std::string& path, const uint32_t* pixels, int width, int height) {
  // Each line: filter 0 (none), then red, green, blue.
  std::string raw;
  raw.reserve(static_cast<size_t>(height) * (static_cast<size_t>(width) * 3 + 1));
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    const uint32_t* line = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) {
      raw += static_cast<char>(line[x] >> 16);
      raw += static_cast<char>(line[x] >> 8);
      raw += static_cast<char>(line[x]);
    }
  }
  // A zlib stream of stored blocks of at most 65535 bytes, then the Adler-32 of the data.
  std::string zlib = "\x78\x01";
  constexpr size_t BLOCK = 65535;
  size_t at = 0;
  do {
    size_t length = raw.size() - at < BLOCK ? raw.size() - at : BLOCK;
    zlib += static_cast<char>(at + length == raw.size() ? 1 : 0);  // the last block
    zlib += static_cast<char>(length & 0xFF);
    zlib += static_cast<char>(length >> 8);
    zlib += static_cast<char>(~length & 0xFF);
    zlib += static_cast<char>((~length >> 8) & 0xFF);
    zlib.append(raw, at, length);
    at += length;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (char c : raw) {
    a = (a + static_cast<uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  put32(zlib, b << 16 | a);

  std::string header;
  put32(header, static_cast<uint32_t>(width));
  put32(header, static_cast<uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, filters, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", zlib);
  chunk(png, "IEND", "");

  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return "cannot write " + path;
  bool fine = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  if (std::fclose(file) != 0) fine = false;
  return fine ? "" : "cannot write " + path;
}
