// Whole bytes between memory and the drawing page, positioned on byte columns. The copies
// write the planes directly and rely on the GRCG being off, as it is between primitives; the
// stamp switches it on itself.
#include "graphics/blocks.h"

#include "graphics/display.h"
#include "graphics/fill.h"
#include "graphics/grcg.h"
#include "platform/face/cpu.h"

namespace {

// A character of the images: 64 x 16 pixels, planes B, R, G, I of 16 rows of 8 bytes.
constexpr int16_t CHARACTER_COLUMNS = 8;
constexpr int16_t CHARACTER_LINES = 16;
constexpr uint32_t CHARACTER_PLANE_BYTES = CHARACTER_COLUMNS * CHARACTER_LINES;
constexpr uint32_t CHARACTER_BYTES = 4 * CHARACTER_PLANE_BYTES;

constexpr int BLOCK_HEADER_BYTES = 4;

// Areas that reach off the page are refused: nothing positions finer than a byte here, and a
// clipped character or block would be of no use to any screen.
bool area_on_page(ByteColumn column, Line line, int16_t width, int16_t height) {
  return column.value >= 0 && line.value >= 0 && width >= 1 && height >= 1 &&
         column.value + width <= BYTES_PER_LINE && line.value + height <= PAGE_LINES;
}

uint16_t plane_offset(ByteColumn column, Line line) {
  return static_cast<uint16_t>(line.value * BYTES_PER_LINE + column.value);
}

}  // namespace

void draw_character_image(ByteColumn column, Line line, int16_t index, const ImageBlock* images) {
  if (!area_on_page(column, line, CHARACTER_COLUMNS, CHARACTER_LINES) || index < 0) return;
  const uint8_t* source = images + static_cast<uint32_t>(index) * CHARACTER_BYTES;
  for (uint16_t segment : PlaneSegments) {
    uint16_t offset = plane_offset(column, line);
    for (int16_t r = 0; r < CHARACTER_LINES; ++r) {
      poke_bytes(segment, offset, source, CHARACTER_COLUMNS);
      source += CHARACTER_COLUMNS;
      offset = static_cast<uint16_t>(offset + BYTES_PER_LINE);
    }
  }
}

// Read-modify-write: each 1 bit of plane 0 takes the colour in all four planes at once, each
// 0 bit leaves its pixel as it was.
void stamp_character_mask(ByteColumn column, Line line, int16_t colour, int16_t index,
                          const ImageBlock* images) {
  if (!area_on_page(column, line, CHARACTER_COLUMNS, CHARACTER_LINES) || index < 0) return;
  const uint8_t* source = images + static_cast<uint32_t>(index) * CHARACTER_BYTES;
  GrcgMode grcg(GRCG_READ_MODIFY_WRITE, colour, SOLID);
  uint16_t offset = plane_offset(column, line);
  for (int16_t r = 0; r < CHARACTER_LINES; ++r) {
    poke_bytes(PLANE_B, offset, source, CHARACTER_COLUMNS);
    source += CHARACTER_COLUMNS;
    offset = static_cast<uint16_t>(offset + BYTES_PER_LINE);
  }
}

void save_block(ByteColumn column, Line line, int16_t width, int16_t height, ScreenBlock* buffer) {
  if (!area_on_page(column, line, width, height)) return;
  buffer[0] = static_cast<uint8_t>(width);
  buffer[1] = static_cast<uint8_t>(width >> 8);
  buffer[2] = static_cast<uint8_t>(height);
  buffer[3] = static_cast<uint8_t>(height >> 8);
  // A whole page saved is larger than 64 KB, so the buffer is walked by a 32-bit position.
  uint32_t position = BLOCK_HEADER_BYTES;
  for (uint16_t segment : PlaneSegments) {
    uint16_t offset = plane_offset(column, line);
    for (int16_t r = 0; r < height; ++r) {
      peek_bytes(segment, offset, buffer + position, static_cast<uint16_t>(width));
      position += static_cast<uint16_t>(width);
      offset = static_cast<uint16_t>(offset + BYTES_PER_LINE);
    }
  }
}

void restore_block(ByteColumn column, Line line, const ScreenBlock* buffer) {
  const int16_t width = static_cast<int16_t>(buffer[0] | buffer[1] << 8);
  const int16_t height = static_cast<int16_t>(buffer[2] | buffer[3] << 8);
  if (!area_on_page(column, line, width, height)) return;
  uint32_t position = BLOCK_HEADER_BYTES;
  for (uint16_t segment : PlaneSegments) {
    uint16_t offset = plane_offset(column, line);
    for (int16_t r = 0; r < height; ++r) {
      poke_bytes(segment, offset, buffer + position, static_cast<uint16_t>(width));
      position += static_cast<uint16_t>(width);
      offset = static_cast<uint16_t>(offset + BYTES_PER_LINE);
    }
  }
}
