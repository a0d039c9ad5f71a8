// The desktop icons drawn from the pictures we ship: crisp at every size, the skier exactly as
// the race stamps him, and the small sizes from the picture drawn by hand.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "packer/art_source.h"
#include "packer/files.h"
#include "packer/icon.h"
#include "packer/palettes.h"

namespace {

using packer::BfntImage;
using packer::Picture;
using packer::Rgb;

// The art sources are read straight from the source tree, so the tests see the shipped pictures
// without a packing step.
const std::filesystem::path Assets = std::filesystem::path(TALMORIX_SOURCE_DIR) / "assets";

// Uses EXPECT because a function that returns a value cannot use ASSERT. A file that cannot be
// read is parsed as empty text, which gives a fault for its missing bfnt line, so the test fails
// here with the file's name.
BfntImage shipped(const std::string& source) {
  const auto text = packer::read_whole_file((Assets / source).string());
  EXPECT_TRUE(text) << source;
  const packer::ArtResult art = packer::parse_art(text.value_or(""));
  EXPECT_TRUE(art.faults.empty()) << source;
  return art.image;
}

// Index 0..15 into the first race palette. Each component goes through screen_level so that the
// result can be compared directly with a picture's pixels.
Rgb race_colour(int index) {
  const packer::Colour c = (*packer::named_palette("race1"))[static_cast<size_t>(index)];
  return {packer::screen_level(c.red), packer::screen_level(c.green), packer::screen_level(c.blue)};
}

uint8_t alpha(const Picture& p, int x, int y) {
  return p.alpha[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)];
}

// On failure the test is marked failed with the size and the reason, and the caller gets a picture
// of 0 by 0, so callers that index pixels should check the size first.
Picture icon(const BfntImage& images, int size) {
  std::string error;
  auto picture = packer::skier_icon(images, size, error);
  EXPECT_TRUE(picture) << size << ": " << error;
  return picture.value_or(Picture(0, 0, Rgb{}));
}

TEST(Icon, EverySizeHasOnlyThePalettesColoursAndNoHalfTransparentPixel) {
  const BfntImage images = shipped("images.art");
  std::set<std::tuple<int, int, int>> race;
  // All 16 race colours go into a set, because an opaque pixel may have any of them but no blend
  // between two.
  for (int i = 0; i < 16; ++i) race.insert({race_colour(i).r, race_colour(i).g, race_colour(i).b});
  for (int size : {48, 64, 128, 256}) {
    const Picture p = icon(images, size);
    ASSERT_EQ(p.width, size);
    ASSERT_EQ(p.height, size);
    // Both arrays have to be the same length before alpha() may index one with positions taken
    // from the other.
    ASSERT_EQ(p.alpha.size(), p.pixels.size());
    int clear = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const uint8_t a = alpha(p, x, y);
        ASSERT_TRUE(a == 0 || a == 255) << size << " at " << x << "," << y;
        clear += a == 0;
        const Rgb c = p.at(x, y);
        if (a == 255) {
          ASSERT_TRUE(race.count({c.r, c.g, c.b})) << size << " at " << x << "," << y;
        }
      }
    // Only the rounded corners are clear.
    EXPECT_GT(clear, 0) << size;
    // The centre and the outermost corner pin down which part is clear, since the count above
    // would also be satisfied by clear pixels elsewhere.
    EXPECT_EQ(alpha(p, size / 2, size / 2), 255) << size;
    EXPECT_EQ(alpha(p, 0, 0), 0) << size;
  }
}

// The larger icons are the 64-pixel one with each pixel a block, whole: no pixel is made up.
TEST(Icon, TheLargerSizesAreThe64PixelIconInWholeBlocks) {
  const BfntImage images = shipped("images.art");
  const Picture base = icon(images, 64);
  for (int size : {128, 256}) {
    const Picture p = icon(images, size);
    // At 128 a base pixel becomes a block of 2 and the skipped corner squares are 16 wide; at 256
    // the figures are 4 and 32.
    const int k = size / 64, corner = size / 8;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const bool in_corner = (x < corner || x >= size - corner) &&
                               (y < corner || y >= size - corner);
        if (in_corner) continue;  // the rounding is drawn at each size's own pixels
        // Dividing by k finds the base pixel of a block: at 256, pixel (130, 7) has to match (32,
        // 1) of the 64-pixel icon.
        ASSERT_EQ(p.at(x, y), base.at(x / k, y / k)) << size << " at " << x << "," << y;
        ASSERT_EQ(alpha(p, x, y), alpha(base, x / k, y / k)) << size << " at " << x << "," << y;
      }
  }
}

// The skier's pixels, as the race stamps them (plane 0), each a block as wide as the scale and
// twice as tall, in the stamp's colour: the icon shows exactly his figure.
TEST(Icon, TheSkierIsThePoseAsTheRaceStampsItInBlocksTwiceAsTallAsWide) {
  const BfntImage images = shipped("images.art");
  const std::vector<uint8_t>& pose =
      images.characters[static_cast<size_t>(packer::ICON_POSE - images.first)];
  // Counts the pose's dots by bit 0 of each value, which is plane 0; a pixel with only higher bits
  // set does not belong to the figure. The count must not be zero, or the loops below would prove
  // nothing.
  int stamped = 0;
  for (uint8_t v : pose) stamped += v & 1;
  ASSERT_GT(stamped, 0);
  const Rgb red = race_colour(2);
  for (int size : {48, 64, 128, 256}) {
    const int k = packer::icon_scale(images, size);
    // The scale is 1 at 48 and at 64, 2 at 128 and 4 at 256, so the 48-pixel icon shows the figure
    // as large as the 64-pixel one does.
    ASSERT_EQ(k, size >= 64 ? size / 64 : 1) << size;
    const Picture p = icon(images, size);
    int reds = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        if (!(p.at(x, y) == red)) continue;
        ++reds;
        // The block this pixel is in is red throughout.
        const int bx = x / k * k, by = y / (2 * k) * (2 * k);
        // Blocks are k wide and 2k tall and start at multiples of those lengths. With k = 4, the
        // red pixel (130, 21) lies in the block at (128, 16), and all 32 pixels of that block are
        // checked.
        for (int j = 0; j < 2 * k; ++j)
          for (int i = 0; i < k; ++i)
            ASSERT_EQ(p.at(bx + i, by + j), red) << size << " block at " << bx << "," << by;
      }
    // An exact count rules out both lost dots and red anywhere outside the figure: each dot gives
    // k * 2k pixels, which is 2 at scale 1 and 32 at scale 4. Together with the block check it
    // ties the red area to the pose's dots.
    EXPECT_EQ(reds, stamped * k * 2 * k) << size;
  }
}

// Three refusals, each with its own cause: a size with scale 0, a pose without dots, and a file
// that holds no such picture. The error text is checked too, so that a refusal for another reason
// does not pass.
TEST(Icon, SizesTooSmallForTheSkierAndFilesWithoutHimAreRefused) {
  const BfntImage images = shipped("images.art");
  std::string error;
  EXPECT_EQ(packer::icon_scale(images, 32), 0);
  EXPECT_FALSE(packer::skier_icon(images, 32, error));
  EXPECT_NE(error.find("hand"), std::string::npos) << error;

  BfntImage blank = images;
  // A pose of the right size, 64 by 16, but with every pixel 0, so only the missing figure can be
  // the reason for the refusal.
  blank.characters[static_cast<size_t>(packer::ICON_POSE - blank.first)].assign(64 * 16, 0);
  error.clear();
  EXPECT_FALSE(packer::skier_icon(blank, 64, error));
  EXPECT_NE(error.find("no skier"), std::string::npos) << error;

  const BfntImage font = shipped("font.art");
  // Cleared so that the search below cannot find the message left by the blank pose.
  error.clear();
  EXPECT_FALSE(packer::skier_icon(font, 64, error));
  EXPECT_NE(error.find("no skier"), std::string::npos) << error;
}

// Pixel value 0 is transparent here and every other value is opaque in its race colour.
TEST(Icon, TheHandDrawnIconIsItsArtAtOneAndAtTwoPixelsAPixel) {
  const BfntImage art = shipped("icon-16.art");
  ASSERT_EQ(art.width, 16);
  ASSERT_TRUE(art.palette);
  const std::vector<uint8_t>& pixels = art.characters.front();
  for (int size : {16, 32}) {
    std::string error;
    const auto p = packer::hand_drawn_icon(art, size, error);
    ASSERT_TRUE(p) << error;
    ASSERT_EQ(p->width, size);
    const int k = size / 16;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // At size 32 each art pixel covers 2 by 2, so icon pixel (9, 5) comes from art pixel (4,
        // 2), which is index 2 * 16 + 4 = 36.
        const uint8_t v = pixels[static_cast<size_t>(y / k) * 16 + static_cast<size_t>(x / k)];
        ASSERT_EQ(alpha(*p, x, y), v == 0 ? 0 : 255) << size << " at " << x << "," << y;
        if (v != 0) {
          ASSERT_EQ(p->at(x, y), race_colour(v)) << size << " at " << x << "," << y;
        }
      }
  }
  std::string error;
  // 24 is not a whole multiple of 16, so it is refused; below, art without a palette is refused
  // even at a size that works.
  EXPECT_FALSE(packer::hand_drawn_icon(art, 24, error));
  BfntImage bare = art;
  bare.palette.reset();
  EXPECT_FALSE(packer::hand_drawn_icon(bare, 16, error));
}

// The PNG file keeps the transparency: read back, its pixels are the icon's.
TEST(Icon, ThePngFileCarriesTheAlphaChannel) {
  const Picture p = icon(shipped("images.art"), 48);
  const std::string bytes = packer::png_bytes(p);
  ASSERT_FALSE(bytes.empty());
  png_image image{};
  // libpng requires the version to be set before the structure is handed to it.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
  // Checked before the format is overwritten, while it still describes the file itself; asking for
  // RGBA below would give an alpha byte even for a file without the channel.
  EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, PNG_FORMAT_FLAG_ALPHA);
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without gaps, so pixel i starts at byte 4 * i.
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
  ASSERT_EQ(rgba.size(), p.pixels.size() * 4);
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    ASSERT_EQ(rgba[4 * i + 3], p.alpha[i]) << i;
    // Colours are compared only where the pixel is opaque; what colour a clear pixel carries in
    // the file is left open.
    if (p.alpha[i] == 255) {
      ASSERT_EQ(rgba[4 * i], p.pixels[i].r) << i;
      ASSERT_EQ(rgba[4 * i + 1], p.pixels[i].g) << i;
      ASSERT_EQ(rgba[4 * i + 2], p.pixels[i].b) << i;
    }
  }
}

}  // namespace
