// Text-art sources of image files: one character a pixel.
//
//   ; a comment line
//   bfnt depth 0 size 16x16 codes 0..255    what the file holds; comes first
//   palette title                           a palette block from a named palette (optional)
//   glyph 0x41 letter A                     one character: `height` rows of `width` pixels
//   tiles 130 2x2 big 0                     a picture of 2 x 2 characters, cut row by row
//                                           into codes 130, 131 (top) and 132, 133 (bottom)
//
// Pixels: '.' is 0, '#' is 1, a hex digit 0..9, A..F is its value. Characters that no block
// draws are blank. Numbers are decimal or 0x-prefixed hexadecimal.
#pragma once

#include <string>
#include <vector>

#include "packer/bfnt.h"

namespace packer {

struct SourceFault {
  int line;  // 1-based line of the source
  std::string message;
};

struct ArtResult {
  BfntImage image;
  std::vector<SourceFault> faults;  // the image is usable only when this is empty
};

ArtResult parse_art(const std::string& text);

}  // namespace packer
