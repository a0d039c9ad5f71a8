// Files written by the packer, read back by the game's own loader and by the packer's reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "packer/bfnt.h"
#include "platform/face/dos.h"
#include "support/machine_fixture.h"
#include "text/image_loader.h"

namespace {

using packer::BfntImage;
using packer::Colour;

struct RoundTripCase {
  const char* name;
  // The depth is one less than the bits in a pixel: depth 0 has two values, depth 3 sixteen. first
  // is the code of the first character and may be negative.
  int depth, width, height, first, count;
  bool palette;
};

// Between them the cases cover depths 0 to 3, with and without a palette, and code ranges that do
// not start at 0: 300..302 and -2..-1.
const RoundTripCase RoundTripCases[] = {
    {"font", 0, 16, 16, 0, 256, false},
    {"font_with_palette", 0, 16, 16, 0, 256, true},
    {"pictures", 3, 64, 16, 0, 48, false},
    {"pictures_with_palette", 3, 64, 16, 0, 48, true},
    {"four_colours_late_codes", 1, 8, 2, 300, 3, true},
    {"eight_colours_in_nibbles", 2, 8, 4, -2, 2, false},
};

// Pixel values that differ from pixel to pixel and character to character.
BfntImage sample_image(const RoundTripCase& c) {
  BfntImage image;
  image.depth = c.depth;
  image.width = c.width;
  image.height = c.height;
  image.first = c.first;
  // A fixed seed for each depth makes the image the same on every call, so a failure can be
  // repeated. The arithmetic is unsigned because it is meant to wrap.
  uint32_t state = 12345u + static_cast<uint32_t>(c.depth);
  const int limit = 1 << (c.depth + 1);
  for (int k = 0; k < c.count; ++k) {
    std::vector<uint8_t> pixels;
    for (int p = 0; p < c.width * c.height; ++p) {
      state = state * 1103515245u + 12345u;
      // Takes the upper half of the state, as the low bits of such a generator repeat after short
      // periods. The remainder keeps the value within the depth.
      pixels.push_back(static_cast<uint8_t>((state >> 16) % static_cast<uint32_t>(limit)));
    }
    image.characters.push_back(pixels);
  }
  if (c.palette) {
    std::vector<Colour> colours;
    // The three components differ in nearly every entry, so swapped components show: entry 5 is
    // red 5, green 35 % 16 = 3, blue 10.
    for (int i = 0; i < limit; ++i)
      colours.push_back({static_cast<uint8_t>(i % 16), static_cast<uint8_t>((i * 7) % 16),
                         static_cast<uint8_t>(15 - i % 16)});
    image.palette = colours;
  }
  return image;
}

// DriveTest already brings the test base class, so the parameter comes in through the interface
// class instead of a second base.
class BfntRoundTrip : public DriveTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(BfntRoundTrip, TheGameLoaderSeesEveryPixelInItsPlanes) {
  const RoundTripCase& c = GetParam();
  const BfntImage image = sample_image(c);
  // An empty string means the image fits the format; anything else is the reason it does not.
  ASSERT_EQ(packer::bfnt_unfit(image), "");
  const std::vector<uint8_t> bytes = packer::bfnt_encode(image);
  put_file("SAMPLE.BIN", std::string(bytes.begin(), bytes.end()));

  ImageHeader header{};
  // A count no palette can have, so the check further down can tell a field left alone from one
  // set to zero.
  header.palette_count = -7;
  header.palette = nullptr;
  ImageBlock* block = image_load("A:\\SAMPLE.BIN", &header, 0);
  ASSERT_NE(block, nullptr);

  // The depth is in the low bits and 0x80 marks a palette, so depth 3 with a palette gives 0x83.
  EXPECT_EQ(header.raw[BFNT_COLOUR], c.depth | (c.palette ? 0x80 : 0));
  EXPECT_EQ(image_header_word(header, BFNT_WIDTH), c.width);
  EXPECT_EQ(image_header_word(header, BFNT_HEIGHT), c.height);
  EXPECT_EQ(image_header_word(header, BFNT_FIRST), c.first);
  // The last code is inclusive: three characters from 300 end at 302, and two from -2 end at -1.
  EXPECT_EQ(image_header_word(header, BFNT_LAST), c.first + c.count - 1);
  if (c.palette) {
    ASSERT_EQ(header.palette_count, 1 << (c.depth + 1));
    ASSERT_NE(header.palette, nullptr);
    // The loader keeps the top depth + 1 bits of each byte: the intensity's top bits.
    for (int i = 0; i < header.palette_count; ++i) {
      const Colour& colour = (*image.palette)[static_cast<size_t>(i)];
      const uint8_t expected[3] = {colour.red, colour.green, colour.blue};
      // At depth 1 an intensity of 12 becomes 12 >> 2 = 3; at depth 3 the shift is 0 and the
      // intensity comes through unchanged.
      for (int j = 0; j < 3; ++j)
        EXPECT_EQ(header.palette[3 * i + j], expected[j] >> (3 - c.depth))
            << "entry " << i << " component " << j;
    }
    // The palette is an allocation apart from the image block, and the caller frees each of them.
    far_free(header.palette);
  } else {
    EXPECT_EQ(header.palette_count, -7);  // left as it was
  }

  // One bit a pixel in each plane: 64 x 16 gives 128 bytes, and the four planes of depth 3 make
  // 512 bytes a character.
  const int plane_bytes = c.width * c.height / 8;
  const int character_bytes = (c.depth + 1) * plane_bytes;
  int wrong = 0;
  for (int k = 0; k < c.count; ++k)
    for (int p = 0; p < c.width * c.height; ++p)
      for (int j = 0; j <= c.depth; ++j) {
        // Characters follow one another, each with its planes in turn, plane j holding bit j of
        // the pixel values. For 64 x 16 at depth 3, pixel 19 of character 1 in plane 2 is in byte
        // 512 + 256 + 2 = 770, at bit 4, because the leftmost pixel is bit 7.
        const uint8_t byte = block[k * character_bytes + j * plane_bytes + p / 8];
        const int bit = (byte >> (7 - p % 8)) & 1;
        const int want = (image.characters[static_cast<size_t>(k)][static_cast<size_t>(p)] >> j) & 1;
        // The count goes up for every wrong bit, but only the first five are described; a wrong
        // layout would otherwise print thousands of lines.
        if (bit != want && ++wrong <= 5)
          ADD_FAILURE() << "character " << k << " pixel " << p << " plane " << j;
      }
  EXPECT_EQ(wrong, 0);
  far_free(block);
}

TEST_P(BfntRoundTrip, ThePackersReaderGivesBackTheImage) {
  const BfntImage image = sample_image(GetParam());
  std::string error;
  const auto back = packer::bfnt_decode(packer::bfnt_encode(image), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->depth, image.depth);
  EXPECT_EQ(back->width, image.width);
  EXPECT_EQ(back->height, image.height);
  EXPECT_EQ(back->first, image.first);
  EXPECT_EQ(back->characters, image.characters);
  // Also compares absence: an image without a palette must come back without one.
  EXPECT_EQ(back->palette, image.palette);
}

INSTANTIATE_TEST_SUITE_P(Files, BfntRoundTrip, ::testing::ValuesIn(RoundTripCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BfntLayout, HeaderPaletteAndPixelOrderAreThoseOfTheFormat) {
  // Depth 3, 8 x 1, pixels 1..8, with a palette: the header, 16 colours of three bytes, then
  // two pixels a byte, the first in the high nibble.
  BfntImage image;
  image.depth = 3;
  image.width = 8;
  image.height = 1;
  image.first = 5;
  image.characters = {{1, 2, 3, 4, 5, 6, 7, 8}};
  image.palette = std::vector<Colour>(16, Colour{15, 0, 8});
  const std::vector<uint8_t> bytes = packer::bfnt_encode(image);
  ASSERT_EQ(bytes.size(), 32u + 48u + 4u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "BFNT\x1A");
  EXPECT_EQ(bytes[5], 0x83);
  // Words are stored low byte first from offset 8. With a single character the first and last
  // codes are both 5.
  const uint8_t words[8] = {8, 0, 1, 0, 5, 0, 5, 0};  // width, height, first, last
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[8 + static_cast<size_t>(i)], words[i]) << i;
  // A four-bit intensity fills a byte by repeating its digit: 15 is 0xFF and 8 is 0x88.
  EXPECT_EQ(bytes[32], 0xFF);
  EXPECT_EQ(bytes[33], 0x00);
  EXPECT_EQ(bytes[34], 0x88);
  const std::vector<uint8_t> pixels(bytes.end() - 4, bytes.end());
  EXPECT_EQ(pixels, (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));
}

struct UnfitCase {
  const char* name;
  // value goes into the first pixel of an otherwise blank character.
  int depth, width, height, value;
  int palette_size;  // -1 for none
};

// Values 2 and 16 are each one past the limit of their depth, three dots of one bit leave a byte
// unfilled, 256 x 128 is one more than a signed 16-bit count can hold, and depth 3 needs sixteen
// colours, not two.
const UnfitCase UnfitCases[] = {
    {"depth_above_seven", 8, 8, 1, 0, -1},
    {"value_beyond_the_depth", 0, 8, 1, 2, -1},
    {"value_beyond_depth_three", 3, 8, 1, 16, -1},
    {"dots_that_do_not_fill_a_byte", 0, 3, 1, 0, -1},
    {"characters_of_32768_dots", 0, 256, 128, 0, -1},
    {"palette_of_the_wrong_size", 3, 8, 1, 0, 2},
};

class BfntUnfit : public ::testing::TestWithParam<UnfitCase> {};

TEST_P(BfntUnfit, IsRefusedWithAReason) {
  const UnfitCase& c = GetParam();
  BfntImage image;
  image.depth = c.depth;
  image.width = c.width;
  image.height = c.height;
  image.characters = {std::vector<uint8_t>(static_cast<size_t>(c.width * c.height), 0)};
  image.characters[0][0] = static_cast<uint8_t>(c.value);
  // A size of -1 leaves the palette absent, which is different from a palette with no colours.
  if (c.palette_size >= 0) image.palette = std::vector<Colour>(static_cast<size_t>(c.palette_size));
  EXPECT_NE(packer::bfnt_unfit(image), "");
}

INSTANTIATE_TEST_SUITE_P(Images, BfntUnfit, ::testing::ValuesIn(UnfitCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct DecodeFailure {
  const char* name;
  size_t keep;           // bytes of a good file kept
  int offset, value;     // one byte changed (-1: none)
};

// The cuts stop one byte short of a boundary: the 32-byte header, the 48 bytes of palette, and the
// second character, whose 1024 pixels take 512 bytes at two a byte.
const DecodeFailure DecodeFailures[] = {
    {"short_header", 31, -1, 0},
    {"wrong_fifth_byte", 1000, 4, 0x1B},
    {"depth_eight", 1000, 5, 0x08},
    {"palette_cut_short", 32 + 47, -1, 0},
    {"last_character_cut_short", 32 + 48 + 2 * 512 - 1, -1, 0},
};

class BfntDecodeFailure : public ::testing::TestWithParam<DecodeFailure> {};

TEST_P(BfntDecodeFailure, SaysWhy) {
  const DecodeFailure& c = GetParam();
  BfntImage image;
  image.depth = 3;
  image.width = 64;
  image.height = 16;
  image.characters.assign(2, std::vector<uint8_t>(64 * 16, 3));
  image.palette = std::vector<Colour>(16);
  std::vector<uint8_t> bytes = packer::bfnt_encode(image);
  // Without the minimum, resize would lengthen a shorter file with zeros.
  bytes.resize(std::min(bytes.size(), c.keep));
  if (c.offset >= 0) bytes[static_cast<size_t>(c.offset)] = static_cast<uint8_t>(c.value);
  std::string error;
  EXPECT_FALSE(packer::bfnt_decode(bytes, error));
  EXPECT_NE(error, "");
}

INSTANTIATE_TEST_SUITE_P(Files, BfntDecodeFailure, ::testing::ValuesIn(DecodeFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
