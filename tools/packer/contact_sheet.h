// Contact sheets: every character of an image file, enlarged, with its code above it, in the
// colours the game shows it in.
#pragma once

#include <optional>
#include <vector>

#include "packer/bfnt.h"
#include "packer/picture.h"

namespace packer {

struct SheetOptions {
  int scale = 0;    // screen pixels per dot; 0: 3 for depth 0, 2 otherwise
  int columns = 0;  // characters a row; 0: 16 for depth 0, 4 otherwise
  // Monitor lines per dot row. The text screen shows a glyph line on one monitor line, the
  // graphics screen a picture line on two; 0 picks by depth (glyph files are depth 0).
  int aspect = 0;
  // Depth 0: dots in ink on paper (or the other way round), as the text screen shows glyphs.
  Rgb ink{255, 0, 0};
  Rgb paper{0, 255, 255};
  bool reverse = false;
  // Depth 1 and more: the colours of the pixel values; the file's own palette when empty.
  std::vector<Colour> palette;
  // Characters first..last shown as the race stamps the skier: where plane 0 is set, colour 2
  // of the first race palette over the snow, colour 7.
  int stamp_first = 0, stamp_last = -1;
  // Only the characters with codes first..last (all when empty).
  int show_first = 0, show_last = -1;
};

Picture contact_sheet(const BfntImage& image, const SheetOptions& options);

}  // namespace packer
