#include "packer/icon.h"

#include <algorithm>
#include <vector>

#include "packer/palettes.h"

namespace packer {
namespace {

// Colours of the first race palette, as the race paints them.
constexpr uint8_t SKIER = 2, SKY = 5, SNOW = 7, EDGE = 9, TRUNK = 10, CROWN = 12;
// The fewest graphics pixels across that hold the skier and the tree beside him.
constexpr int MIN_COLUMNS = 48;
// The graphics pixels across of the icon's picture wherever the size allows as many.
constexpr int COLUMNS = 64;

Rgb screen_colour(const Colour& c) {
  return {screen_level(c.red), screen_level(c.green), screen_level(c.blue)};
}

// The box of the pixels that the race stamps (plane 0 set) of one character.
struct Box {
  int left = 0, top = 0, width = 0, height = 0;
};

std::optional<Box> stamped_box(const BfntImage& images, int code) {
  if (images.depth != 3 || images.width != 64 || images.height != 16) return std::nullopt;
  const int k = code - images.first;
  if (k < 0 || k >= static_cast<int>(images.characters.size())) return std::nullopt;
  const std::vector<uint8_t>& pixels = images.characters[static_cast<size_t>(k)];
  int left = images.width, right = -1, top = images.height, bottom = -1;
  for (int y = 0; y < images.height; ++y)
    for (int x = 0; x < images.width; ++x)
      if (pixels[static_cast<size_t>(y) * static_cast<size_t>(images.width) +
                 static_cast<size_t>(x)] &
          1) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return std::nullopt;
  return Box{left, top, right - left + 1, bottom - top + 1};
}

// Graphics pixels as palette indexes, row by row.
struct Canvas {
  int columns, rows;
  std::vector<uint8_t> pixels;

  Canvas(int c, int r)
      : columns(c), rows(r), pixels(static_cast<size_t>(c) * static_cast<size_t>(r), 0) {}
  void put(int x, int y, uint8_t colour) {
    if (x >= 0 && y >= 0 && x < columns && y < rows)
      pixels[static_cast<size_t>(y) * static_cast<size_t>(columns) + static_cast<size_t>(x)] =
          colour;
  }
  uint8_t at(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(columns) + static_cast<size_t>(x)];
  }
};

// The scene on `columns` x `rows` graphics pixels: sky over snow, a tree on the left, the
// skier in front of it on the right. Every place is a fraction of the picture, so that the
// 48-pixel icon and the larger ones show the same scene.
Canvas scene(int columns, int rows, const BfntImage& images, const Box& skier) {
  Canvas canvas(columns, rows);
  const int horizon = rows * 3 / 8;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) canvas.put(x, y, y < horizon ? SKY : SNOW);

  // The race's small tree, a crown over a trunk, stood taller.
  const int centre = columns * 9 / 32;
  const int apex = rows / 16, base = rows * 25 / 32;
  const int half = columns * 9 / 64;
  for (int y = apex; y < base; ++y) {
    const int reach = half * (y - apex + 1) / (base - apex);
    for (int x = centre - reach; x <= centre + reach; ++x) canvas.put(x, y, CROWN);
  }
  const int trunk = std::max(1, columns / 32);
  for (int y = base; y < base + rows / 10; ++y)
    for (int x = centre - trunk; x <= centre + trunk; ++x) canvas.put(x, y, TRUNK);

  const int left = columns - columns / 16 - skier.width;
  const int top = rows - rows / 10 - skier.height;
  const std::vector<uint8_t>& pose =
      images.characters[static_cast<size_t>(ICON_POSE - images.first)];
  for (int y = 0; y < skier.height; ++y)
    for (int x = 0; x < skier.width; ++x)
      if (pose[static_cast<size_t>(skier.top + y) * static_cast<size_t>(images.width) +
               static_cast<size_t>(skier.left + x)] &
          1)
        canvas.put(left + x, top + y, SKIER);
  return canvas;
}

// Whether pixel (x, y) of a square of `size` lies inside its corners rounded with `radius`,
// judged at the pixel's centre so that the edge steps whole pixels.
bool inside_tile(int x, int y, int size, int radius) {
  if (x < 0 || y < 0 || x >= size || y >= size) return false;
  const int cx = x < radius ? radius : x >= size - radius ? size - radius : -1;
  const int cy = y < radius ? radius : y >= size - radius ? size - radius : -1;
  if (cx < 0 || cy < 0) return true;
  // In doubled units, so that the centre x + 1/2 stays whole.
  const int dx = 2 * x + 1 - 2 * cx, dy = 2 * y + 1 - 2 * cy;
  return dx * dx + dy * dy <= 4 * radius * radius;
}

// The icon of `size` square: each canvas pixel a block of block_w x block_h screen pixels in
// its colour, colour 0 transparent. With a tile, the corners are rounded off and an edge as
// wide as a block goes round it, so that the snow stands out on a light desktop.
Picture blow_up(const Canvas& canvas, const std::vector<Colour>& palette, int size, int block_w,
                int block_h, bool tile) {
  Picture picture(size, size, Rgb{});
  picture.alpha.assign(picture.pixels.size(), 0);
  const int radius = tile ? size / 8 : 0;
  const int edge = tile ? block_w : 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      uint8_t colour = canvas.at(x / block_w, y / block_h);
      if (colour == 0 || !inside_tile(x, y, size, radius)) continue;
      if (tile && !inside_tile(x - edge, y - edge, size - 2 * edge, radius - edge)) colour = EDGE;
      picture.at(x, y) = screen_colour(palette[colour]);
      picture.alpha[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] =
          255;
    }
  return picture;
}

}  // namespace

int icon_scale(const BfntImage& images, int size) {
  const auto skier = stamped_box(images, ICON_POSE);
  const int scale = std::max(1, size / COLUMNS);
  if (!skier || size / scale < MIN_COLUMNS) return 0;
  return scale;
}

std::optional<Picture> skier_icon(const BfntImage& images, int size, std::string& error) {
  const auto skier = stamped_box(images, ICON_POSE);
  if (!skier) {
    error =
        "no skier: the pictures file must be 64 x 16 pixels a character in 16 colours, "
        "with the pose " +
        std::to_string(ICON_POSE) + " drawn";
    return std::nullopt;
  }
  const int scale = icon_scale(images, size);
  if (scale < 1) {
    error = std::to_string(size) + " pixels are too few for the skier beside the tree (" +
            std::to_string(MIN_COLUMNS) + " at the least); give a picture drawn by hand";
    return std::nullopt;
  }
  const int columns = (size + scale - 1) / scale;
  const int rows = (size + 2 * scale - 1) / (2 * scale);
  return blow_up(scene(columns, rows, images, *skier), *named_palette("race1"), size, scale,
                 2 * scale, true);
}

std::optional<Picture> hand_drawn_icon(const BfntImage& art, int size, std::string& error) {
  if (art.width != art.height || art.characters.empty()) {
    error = "a hand-drawn icon is one square character";
    return std::nullopt;
  }
  if (!art.palette) {
    error = "a hand-drawn icon needs its palette (a \"palette\" line)";
    return std::nullopt;
  }
  if (size % art.width != 0) {
    error = "an icon drawn at " + std::to_string(art.width) + " pixels makes no icon of " +
            std::to_string(size);
    return std::nullopt;
  }
  Canvas canvas(art.width, art.height);
  canvas.pixels = art.characters.front();
  const int block = size / art.width;
  // The art draws its own outline: no corners are cut from it.
  return blow_up(canvas, *art.palette, size, block, block, false);
}

}  // namespace packer
