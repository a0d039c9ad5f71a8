// BFNT image files. A 32-byte header (magic "BFNT" 1Ah, colour byte, character size, first and
// last code), an optional palette, then the characters in code order with their pixels packed
// several to a byte. Depths 0..3 are turned into bit planes, one bit of each pixel's value per
// plane, 8 pixels a byte with the first in bit 7: the layout of the graphics planes.
#include "text/image_loader.h"

#include "platform/face/dos.h"

namespace {

constexpr uint8_t Magic[5] = {'B', 'F', 'N', 'T', 0x1A};
constexpr int HEADER_BYTES = 32;
constexpr uint8_t HAS_PALETTE = 0x80;
constexpr int16_t MAX_DEPTH = 7;
constexpr int16_t MAX_PLANAR_DEPTH = 3;

// Stored bits per pixel for depths 0..7.
constexpr int16_t BitsPerPixel[8] = {1, 2, 4, 4, 8, 8, 8, 8};

// Everything a load holds; whatever is still held when the load ends is given back.
struct Load {
  DosFile* file = nullptr;
  uint8_t* palette = nullptr;
  uint8_t* block = nullptr;
  uint8_t* buffer = nullptr;
  ~Load() {
    if (buffer != nullptr) far_free(buffer);
    if (block != nullptr) far_free(block);
    if (palette != nullptr) far_free(palette);
    if (file != nullptr) dos_fclose(file);
  }
};

bool read_exactly(DosFile* file, void* target, uint32_t count) {
  return dos_fread(target, 1, count, file) == count;
}

// Deals one character's packed pixels out to the planes (and the mask in front of them).
void split_into_planes(const uint8_t* packed, uint8_t* character, int16_t depth, int16_t mask,
                       int16_t bits, int16_t plane_bytes) {
  const int16_t pixels_per_byte = static_cast<int16_t>(8 / bits);
  for (int16_t i = 0; i < plane_bytes; ++i) {
    uint8_t planes[4] = {0, 0, 0, 0};
    for (int16_t j = 0; j < bits; ++j) {
      uint8_t byte = packed[bits * i + j];
      for (int16_t pixel = 0; pixel < pixels_per_byte; ++pixel) {
        // A pixel's field runs from its top bit, which belongs to plane bits - 1, down to bit 0.
        for (int16_t p = static_cast<int16_t>(bits - 1); p >= 0; --p) {
          planes[p] = static_cast<uint8_t>(planes[p] << 1 | byte >> 7);
          byte = static_cast<uint8_t>(byte << 1);
        }
      }
    }
    // Depth 2 stores 4 bits a pixel but keeps 3 planes: its top bit counts for the mask only.
    for (int16_t j = 0; j <= depth; ++j) character[(j + mask) * plane_bytes + i] = planes[j];
    if (mask != 0) character[i] = planes[0] | planes[1] | planes[2] | planes[3];
  }
}

}  // namespace

int16_t image_header_word(const ImageHeader& header, int offset) {
  return static_cast<int16_t>(header.raw[offset] | header.raw[offset + 1] << 8);
}

ImageBlock* image_load(const char* path, ImageHeader* header, int16_t with_mask) {
  Load load;
  load.file = dos_fopen(path, "rb");
  if (load.file == nullptr) return nullptr;
  if (!read_exactly(load.file, header->raw, HEADER_BYTES)) return nullptr;
  for (int i = 0; i < 5; ++i) {
    if (header->raw[i] != Magic[i]) return nullptr;
  }
  const uint8_t colour = header->raw[BFNT_COLOUR];
  const int16_t depth = colour & 0x7F;
  if (depth > MAX_DEPTH) return nullptr;

  int16_t palette_count = 0;
  if ((colour & HAS_PALETTE) != 0) {
    palette_count = static_cast<int16_t>(1 << (depth + 1));
    const uint32_t palette_bytes = 3u * static_cast<uint32_t>(palette_count);
    load.palette = static_cast<uint8_t*>(far_malloc(palette_bytes));
    if (load.palette == nullptr) return nullptr;
    if (!read_exactly(load.file, load.palette, palette_bytes)) return nullptr;
    // The file's components are 8 bits wide; a d-bit depth keeps the top d + 1 bits of each.
    for (uint32_t i = 0; i < palette_bytes; ++i) {
      load.palette[i] = static_cast<uint8_t>(load.palette[i] >> (MAX_DEPTH - depth));
    }
  }

  const int16_t mask = with_mask == 1 && depth <= MAX_PLANAR_DEPTH ? 1 : 0;
  const int16_t bits = BitsPerPixel[depth];
  const int16_t width = image_header_word(*header, BFNT_WIDTH);
  const int16_t height = image_header_word(*header, BFNT_HEIGHT);
  // A character of 32768 dots or more does not fit the signed 16-bit product that the sizes
  // are built from; such a file, and one with a size below one dot, is refused.
  const int32_t dots = int32_t{width} * height;
  if (width < 1 || height < 1 || dots > INT16_MAX) return nullptr;
  const int16_t file_bytes = static_cast<int16_t>(dots / (8 / bits));  // S
  const int16_t plane_bytes = static_cast<int16_t>(file_bytes / bits);  // P
  const int16_t block_bytes =                                          // C
      depth <= MAX_PLANAR_DEPTH ? static_cast<int16_t>((depth + 1 + mask) * plane_bytes)
                                : file_bytes;
  const int32_t first = image_header_word(*header, BFNT_FIRST);
  const int32_t last = image_header_word(*header, BFNT_LAST);
  const int32_t total = (last - first + 1) * block_bytes;
  if (total <= 0) return nullptr;
  load.block = static_cast<uint8_t*>(far_malloc(static_cast<uint32_t>(total)));
  if (load.block == nullptr) return nullptr;
  load.buffer = static_cast<uint8_t*>(far_malloc(static_cast<uint32_t>(file_bytes)));
  if (load.buffer == nullptr) return nullptr;

  uint32_t position = 0;  // the block may be larger than 64 KB
  for (int32_t code = first; code <= last; ++code) {
    if (!read_exactly(load.file, load.buffer, static_cast<uint32_t>(file_bytes))) return nullptr;
    uint8_t* character = load.block + position;
    if (depth > MAX_PLANAR_DEPTH) {
      for (int16_t i = 0; i < file_bytes; ++i) character[i] = load.buffer[i];
    } else {
      split_into_planes(load.buffer, character, depth, mask, bits, plane_bytes);
    }
    position += static_cast<uint32_t>(block_bytes);
  }

  if (palette_count != 0) {
    header->palette_count = palette_count;
    header->palette = load.palette;
    load.palette = nullptr;
  }
  ImageBlock* block = load.block;
  load.block = nullptr;
  return block;
}
