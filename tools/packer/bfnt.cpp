/*
 * Converts between BfntImage and the bytes of a BFNT file, and judges which images can be written.
 * Encoding does not check its input, so bfnt_unfit must have returned an empty string first.
 * Decoding checks each block's length before it reads that block: header, then palette, then
 * characters. Both directions take the pixel field width from stored_bits, so a change there
 * changes the format for writer and reader alike.
 */
#include "packer/bfnt.h"

#include <cstring>

namespace packer {
namespace {

constexpr uint8_t Magic[5] = {'B', 'F', 'N', 'T', 0x1A};
constexpr int HEADER_BYTES = 32;
// Shares header byte 5 with the depth, which is why the decoder masks the depth with 0x7F.
constexpr uint8_t HAS_PALETTE = 0x80;
// The game's loader forms width x height as a signed 16-bit product.
constexpr int MAX_DOTS = 32767;

// Low byte first: 0x1234 is stored as 34 12. A negative value keeps its low 16 bits. The vector
// must already reach offset + 1, since nothing grows here.
void put_word(std::vector<uint8_t>& bytes, int offset, int value) {
  bytes[offset] = static_cast<uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// The cast to int16_t brings the sign back: FF FF reads as -1, not 65535, so negative character
// codes survive a round trip.
int get_word(const std::vector<uint8_t>& bytes, int offset) {
  return static_cast<int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

int palette_size(int depth) { return 1 << (depth + 1); }

// The division drops a partial byte: 3 x 3 dots at one bit are 9 bits and count as 1 byte.
int bytes_per_character(const BfntImage& image) {
  return image.width * image.height * stored_bits(image.depth) / 8;
}

}  // namespace

int stored_bits(int depth) {
  // Each width divides 8, so no pixel straddles two bytes; packing and unpacking both rely on
  // that. Depth 2 has 3 significant bits but takes a 4-bit field.
  static constexpr int Bits[8] = {1, 2, 4, 4, 8, 8, 8, 8};
  return depth >= 0 && depth < 8 ? Bits[depth] : 0;
}

std::string bfnt_unfit(const BfntImage& image) {
  // Depth is tested first because stored_bits and the shifts by depth + 1 further down need a
  // valid one.
  if (image.depth < 0 || image.depth > 7) return "depth must be 0..7";
  if (image.width < 1 || image.height < 1) return "characters must be at least 1 x 1";
  if (image.width * image.height > MAX_DOTS)
    return "characters of 32768 dots or more are beyond the loader";
  if (image.width * image.height * stored_bits(image.depth) % 8 != 0)
    return "a character's pixels must fill whole bytes";
  if (image.characters.empty()) return "no characters";
  if (image.first < -32768 || image.last() > 32767) return "codes must fit in 16 bits";
  const size_t dots = static_cast<size_t>(image.width) * image.height;
  // The limit follows the significant bits, not the stored field: depth 2 allows 0..7 although 4
  // bits are stored.
  const int limit = 1 << (image.depth + 1);
  for (size_t k = 0; k < image.characters.size(); ++k) {
    if (image.characters[k].size() != dots)
      return "character " + std::to_string(image.first + static_cast<int>(k)) +
             " has the wrong number of pixels";
    for (uint8_t value : image.characters[k])
      if (value >= limit)
        return "character " + std::to_string(image.first + static_cast<int>(k)) +
               " has a pixel value of " + std::to_string(value) + ", beyond the depth";
  }
  if (image.palette) {
    if (static_cast<int>(image.palette->size()) != palette_size(image.depth))
      return "the palette must hold " + std::to_string(palette_size(image.depth)) + " colours";
    for (const Colour& c : *image.palette)
      if (c.red > 15 || c.green > 15 || c.blue > 15) return "palette intensities are 0..15";
  }
  return "";
}

std::vector<uint8_t> bfnt_encode(const BfntImage& image) {
  std::vector<uint8_t> bytes(HEADER_BYTES, 0);
  std::memcpy(bytes.data(), Magic, sizeof Magic);
  bytes[5] = static_cast<uint8_t>(image.depth | (image.palette ? HAS_PALETTE : 0));
  put_word(bytes, 8, image.width);
  put_word(bytes, 10, image.height);
  put_word(bytes, 12, image.first);
  put_word(bytes, 14, image.last());
  if (image.palette) {
    // Red, green, blue, each intensity repeated in both nibbles (15 -> 0xFF): the loader keeps
    // the top depth + 1 bits, so the colour survives at any depth.
    for (const Colour& c : *image.palette)
      for (uint8_t i : {c.red, c.green, c.blue}) bytes.push_back(static_cast<uint8_t>(i * 17));
  }
  const int bits = stored_bits(image.depth);
  for (const auto& pixels : image.characters) {
    // The first pixel goes into the most significant bits of the first byte.
    unsigned accumulator = 0;
    int filled = 0;
    for (uint8_t value : pixels) {
      accumulator = (accumulator << bits) | value;
      filled += bits;
      // The widths divide 8, so the count lands on 8 exactly. At depth 3 the pixels 10 and 5
      // become the byte 0xA5. Bits left over at the end of a character would be dropped, hence the
      // whole-byte rule in bfnt_unfit.
      if (filled == 8) {
        bytes.push_back(static_cast<uint8_t>(accumulator));
        accumulator = 0;
        filled = 0;
      }
    }
  }
  return bytes;
}

std::optional<BfntImage> bfnt_decode(const std::vector<uint8_t>& bytes, std::string& error) {
  // Must come before the comparison and the fixed header offsets, which all read within these 32
  // bytes.
  if (bytes.size() < HEADER_BYTES) {
    error = "shorter than the 32-byte header";
    return std::nullopt;
  }
  if (std::memcmp(bytes.data(), Magic, sizeof Magic) != 0) {
    error = "not a BFNT file (no \"BFNT\" and 1Ah at its start)";
    return std::nullopt;
  }
  BfntImage image;
  image.depth = bytes[5] & 0x7F;
  image.width = get_word(bytes, 8);
  image.height = get_word(bytes, 10);
  image.first = get_word(bytes, 12);
  const int last = get_word(bytes, 14);
  if (image.depth > 7) {
    error = "depth " + std::to_string(image.depth) + " is above 7";
    return std::nullopt;
  }
  // Both sizes are at most 32767 here, so their product fits an int. Requiring last >= first makes
  // the character count at least 1.
  if (image.width < 1 || image.height < 1 || image.width * image.height > MAX_DOTS ||
      last < image.first) {
    error = "the header's size or code range is unusable";
    return std::nullopt;
  }
  size_t at = HEADER_BYTES;
  if (bytes[5] & HAS_PALETTE) {
    const size_t count = static_cast<size_t>(palette_size(image.depth));
    if (bytes.size() < at + 3 * count) {
      error = "the palette block is cut short";
      return std::nullopt;
    }
    std::vector<Colour> palette(count);
    for (size_t i = 0; i < count; ++i, at += 3)
      palette[i] = {static_cast<uint8_t>(bytes[at] >> 4), static_cast<uint8_t>(bytes[at + 1] >> 4),
                    static_cast<uint8_t>(bytes[at + 2] >> 4)};
    image.palette = std::move(palette);
  }
  const int bits = stored_bits(image.depth);
  // Only whole bytes are stored: dots past the last whole byte read as 0, as the loader has it.
  const size_t size = static_cast<size_t>(bytes_per_character(image));
  const size_t dots = static_cast<size_t>(image.width) * image.height;
  const size_t count = static_cast<size_t>(last - image.first + 1);
  // Checked before any pixel is read. Bytes beyond the last character are ignored.
  if (bytes.size() < at + count * size) {
    error = "the character data is cut short: " + std::to_string(count) + " characters need " +
            std::to_string(at + count * size) + " bytes, the file has " +
            std::to_string(bytes.size());
    return std::nullopt;
  }
  const unsigned field = (1u << bits) - 1;
  // Clears field bits above the depth: at depth 2 a stored 9 reads as 1, so decoded values stay
  // within the limit bfnt_unfit sets.
  const unsigned significant = (1u << (image.depth + 1)) - 1;
  for (size_t k = 0; k < count; ++k, at += size) {
    std::vector<uint8_t> pixels(dots, 0);
    for (size_t p = 0; p < dots && (p * bits) / 8 < size; ++p) {
      const size_t bit = p * bits;
      const unsigned byte = bytes[at + bit / 8];
      // With 2-bit fields, pixel 5 starts at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4.
      pixels[p] = static_cast<uint8_t>((byte >> (8 - bits - bit % 8)) & field & significant);
    }
    image.characters.push_back(std::move(pixels));
  }
  return image;
}

}  // namespace packer
