// BFNT image files: a run of equally sized characters, their pixels packed several to a byte,
// converted into separate bit planes (and an optional mask plane) in one block.
#pragma once

#include <cstdint>

// One contiguous block of characters; character k starts at k x C bytes.
using ImageBlock = uint8_t;

struct ImageHeader {
  uint8_t raw[32];        // the header bytes exactly as read
  int16_t palette_count;  // filled only when the file has a palette
  uint8_t* palette;       // 3 x palette_count bytes, the caller's to release (far_free)
};

// Fields of the raw header (16-bit little-endian, read as signed).
constexpr int BFNT_COLOUR = 5;
constexpr int BFNT_WIDTH = 8;
constexpr int BFNT_HEIGHT = 10;
constexpr int BFNT_FIRST = 12;
constexpr int BFNT_LAST = 14;
int16_t image_header_word(const ImageHeader& header, int offset);

// The block comes from far_malloc and belongs to the caller (far_free); nullptr on failure.
ImageBlock* image_load(const char* path, ImageHeader* header, int16_t with_mask);
