// Whole-byte transfers between memory and the drawing page: character images, the one-colour
// silhouette stamp, and saved rectangles.
#pragma once

#include <cstdint>

#include "text/image_loader.h"
#include "text/screen_spaces.h"

// A saved rectangle: width and height words, then planes B, R, G, I of height rows of width
// bytes each. The caller gives the memory (4 + 4 x width x height bytes).
using ScreenBlock = uint8_t;

void draw_character_image(ByteColumn column, Line line, int16_t index, const ImageBlock* images);
void stamp_character_mask(ByteColumn column, Line line, int16_t colour, int16_t index,
                          const ImageBlock* images);
void save_block(ByteColumn column, Line line, int16_t width, int16_t height, ScreenBlock* buffer);
void restore_block(ByteColumn column, Line line, const ScreenBlock* buffer);
