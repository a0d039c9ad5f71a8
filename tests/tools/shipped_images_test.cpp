// The font and the pictures we ship, packed from their sources and read by the game's loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "packer/art_source.h"
#include "packer/bfnt.h"
#include "packer/files.h"
#include "platform/face/dos.h"
#include "support/machine_fixture.h"
#include "text/image_loader.h"

namespace {

const std::filesystem::path Assets = std::filesystem::path(TALMORIX_SOURCE_DIR) / "assets";

class ShippedImages : public DriveTest {
 protected:
  // Packs assets/<source> into the drive as <name>, loads it and keeps the block.
  void load(const std::string& source, const std::string& name) {
    const auto text = packer::read_whole_file((Assets / source).string());
    ASSERT_TRUE(text) << source;
    const packer::ArtResult art = packer::parse_art(*text);
    ASSERT_TRUE(art.faults.empty()) << source << ":" << art.faults[0].line << ": "
                                    << art.faults[0].message;
    const std::vector<uint8_t> bytes = packer::bfnt_encode(art.image);
    put_file(name, std::string(bytes.begin(), bytes.end()));
    block = image_load(("A:\\" + name).c_str(), &header, 0);
    ASSERT_NE(block, nullptr);
    if (header.raw[BFNT_COLOUR] & 0x80) far_free(header.palette);
  }
  void TearDown() override {
    if (block) far_free(block);
    DriveTest::TearDown();
  }
  ImageHeader header{};
  ImageBlock* block = nullptr;
};

// ---- the font ------------------------------------------------------------------------------
// Glyph g: 16 rows of two bytes, left byte first, bit 7 the leftmost dot.
bool dot(const ImageBlock* font, int glyph, int x, int y) {
  const uint8_t byte = font[32 * glyph + 2 * y + x / 8];
  return (byte >> (7 - x % 8)) & 1;
}

int dots(const ImageBlock* font, int glyph) {
  int n = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) n += dot(font, glyph, x, y);
  return n;
}

TEST_F(ShippedImages, TheFontHoldsTheGlyphsOfEveryRoleAndNothingElse) {
  load("font.art", "TALMORIX.FNT");
  ASSERT_EQ(header.raw[BFNT_COLOUR], 0);
  ASSERT_EQ(image_header_word(header, BFNT_WIDTH), 16);
  ASSERT_EQ(image_header_word(header, BFNT_HEIGHT), 16);
  ASSERT_EQ(image_header_word(header, BFNT_FIRST), 0);
  ASSERT_EQ(image_header_word(header, BFNT_LAST), 255);
  const std::string big = "0123456789:;READYGOL! ";
  for (int g = 0; g < 256; ++g) {
    bool drawn = (g > 0x20 && g <= 0x73);  // text, name-grid signs, commands, ranking marks
    if (g >= 130 && g < 130 + 4 * static_cast<int>(big.size())) {
      // The four pieces of one big figure: the figure as a whole is drawn unless it is the
      // blank.
      const int first = 130 + (g - 130) / 4 * 4;
      drawn = dots(block, first) + dots(block, first + 1) + dots(block, first + 2) +
                  dots(block, first + 3) > 0;
      EXPECT_EQ(drawn, big[static_cast<size_t>((g - 130) / 4)] != ' ') << "glyph " << g;
      continue;
    }
    if (drawn)
      EXPECT_GT(dots(block, g), 0) << "glyph " << g << " should be drawn";
    else
      EXPECT_EQ(dots(block, g), 0) << "glyph " << g << " should be blank";
  }
}

TEST_F(ShippedImages, LettersAndDigitsKeepTheirDistanceFromTheNextCell) {
  // Text runs glyph against glyph; two clear columns on each side keep the letters apart and
  // leave a rim of colour around a letter shown in reverse.
  load("font.art", "TALMORIX.FNT");
  std::string text = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (char c : text)
    for (int y = 0; y < 16; ++y)
      for (int x : {0, 1, 14, 15})
        EXPECT_FALSE(dot(block, static_cast<unsigned char>(c), x, y))
            << "'" << c << "' at " << x << "," << y;
}

// ---- the pictures --------------------------------------------------------------------------
// Character k: plane j at 512 k + 128 j, 16 rows of 8 bytes.
bool plane_bit(const ImageBlock* images, int k, int plane, int x, int y) {
  const uint8_t byte = images[512 * k + 128 * plane + 8 * y + x / 8];
  return (byte >> (7 - x % 8)) & 1;
}

// The skier's figure as the race stamps it: the set bits of plane 0.
std::vector<std::vector<bool>> silhouette(const ImageBlock* images, int k) {
  std::vector<std::vector<bool>> s(16, std::vector<bool>(64));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) s[size_t(y)][size_t(x)] = plane_bit(images, k, 0, x, y);
  return s;
}

int area(const std::vector<std::vector<bool>>& s) {
  int n = 0;
  for (const auto& row : s) n += static_cast<int>(std::count(row.begin(), row.end(), true));
  return n;
}

// The mean x of the figure's top four rows: where the head is.
double head_x(const std::vector<std::vector<bool>>& s) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 64; ++x)
      if (s[size_t(y)][size_t(x)]) sum += x + 0.5, ++n;
  return n ? sum / n : 32.0;
}

TEST_F(ShippedImages, TheFileHoldsABlankSkierPosesAndTheLogo) {
  load("images.art", "TALMORIX.C64");
  ASSERT_EQ(header.raw[BFNT_COLOUR] & 0x7F, 3);
  ASSERT_EQ(image_header_word(header, BFNT_WIDTH), 64);
  ASSERT_EQ(image_header_word(header, BFNT_HEIGHT), 16);
  ASSERT_EQ(image_header_word(header, BFNT_FIRST), 0);
  ASSERT_GE(image_header_word(header, BFNT_LAST), 47);
  EXPECT_TRUE(std::all_of(block, block + 512, [](uint8_t b) { return b == 0; }));
  int logo = 0;
  for (int i = 32 * 512; i < 48 * 512; ++i) logo += block[i] != 0;
  EXPECT_GT(logo, 16 * 512 / 4);
}

TEST_F(ShippedImages, TheSkierLeansFromHardLeftToHardRightThroughUpright) {
  load("images.art", "TALMORIX.C64");
  double previous = -1;
  for (int step = -15; step <= 15; ++step) {
    const auto pose = silhouette(block, step + 16);
    const auto mirror = silhouette(block, 16 - step);
    EXPECT_GT(area(pose), 60) << "step " << step;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 64; ++x)
        ASSERT_EQ(pose[size_t(y)][size_t(x)], mirror[size_t(y)][size_t(63 - x)])
            << "step " << step << " is not the mirror of step " << -step << " at " << x << ","
            << y;
    const double head = head_x(pose);
    EXPECT_GE(head, previous) << "step " << step;
    previous = head;
    if (step > -15) {
      // Neighbouring poses differ, and not by much.
      const auto before = silhouette(block, step + 15);
      int changed = 0;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) changed += pose[size_t(y)][size_t(x)] != before[size_t(y)][size_t(x)];
      EXPECT_GT(changed, 0) << "steps " << step - 1 << " and " << step << " are the same";
      EXPECT_LT(changed, area(pose) / 2) << "steps " << step - 1 << " and " << step;
    }
  }
  EXPECT_LT(head_x(silhouette(block, 1)), 28.0);
  EXPECT_GT(head_x(silhouette(block, 31)), 36.0);
}

}  // namespace
