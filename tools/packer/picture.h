// An RGB picture in memory, opaque or with a transparency of its own, and its PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace packer {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;     // row by row
  std::vector<uint8_t> alpha;  // as the pixels, 0 transparent .. 255 opaque; empty: opaque

  Picture(int w, int h, Rgb fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
  Rgb& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  const Rgb& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  void fill(int x, int y, int w, int h, Rgb colour);
};

// The PNG file's bytes: 8-bit RGB, or RGBA when the picture has an alpha channel; no time
// stamp or text, so a picture always gives the same bytes. "" on failure.
std::string png_bytes(const Picture& picture);

}  // namespace packer
