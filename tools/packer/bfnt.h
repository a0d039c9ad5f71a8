// BFNT image files as the packer builds and reads them: a 32-byte header, an optional palette
// block, then every character's pixels packed several to a byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace packer {

// One colour as the analog palette takes it: intensities 0..15.
struct Colour {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Colour&) const = default;
};

struct BfntImage {
  int depth = 0;    // each pixel has depth + 1 significant bits
  int width = 0;    // dots per character row
  int height = 0;   // rows per character
  int first = 0;    // code of the first character
  // One vector of width x height pixel values, row by row, per character from `first` on.
  std::vector<std::vector<uint8_t>> characters;
  // Present when the file carries a palette block: 2^(depth + 1) colours.
  std::optional<std::vector<Colour>> palette;

  int last() const { return first + static_cast<int>(characters.size()) - 1; }
};

// Stored bits per pixel for each depth; several depths round up to the same field.
int stored_bits(int depth);

// Why an image cannot be written as a BFNT file, or "" when it can.
std::string bfnt_unfit(const BfntImage& image);

// The file's bytes. The image must be fit (bfnt_unfit returns "").
std::vector<uint8_t> bfnt_encode(const BfntImage& image);

// Reads a file's bytes back. On failure returns nothing and says why in `error`.
std::optional<BfntImage> bfnt_decode(const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace packer
