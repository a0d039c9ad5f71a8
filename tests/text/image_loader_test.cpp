// The BFNT loader: the conversion into planes for every depth, with and without mask and
// palette, and every way a file can be refused.
#include "text/image_loader.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/face/dos.h"
#include "support/bfnt_file.h"
#include "support/game_fixture.h"

namespace {

// Takes ints, so values above 7Fh need no cast, and zero bytes are kept.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// The header is a member so that a test can preset it before load() and inspect it afterwards.
// load() frees the block but not header.palette, which stays with the test.
class ImageLoaderTest : public GameDriveTest {
 protected:
  // Loads the file and returns its block's first `size` bytes, nothing on failure.
  std::optional<std::string> load(const BfntFile& file, int16_t with_mask, size_t size) {
    put_file("IMAGE.BIN", file.bytes());
    ImageBlock* block = image_load("A:\\IMAGE.BIN", &header, with_mask);
    if (block == nullptr) return std::nullopt;
    // `size` must not exceed what the block holds, since the copy reads exactly that many bytes.
    std::string result(reinterpret_cast<const char*>(block), size);
    far_free(block);
    return result;
  }
  ImageHeader header{};
};

// The expected blocks hold, for each character, the mask if asked for and then its planes, lowest
// bit first. The mask has a bit set for each dot that is not 0: at depth 2 the dot of value 8
// counts in the mask (81h) although its only set bit belongs to the plane that is dropped.
TEST_F(ImageLoaderTest, ConvertsEveryDepthIntoPlanes) {
  struct Case {
    const char* name;
    uint8_t colour;
    int16_t width, height, first, last;
    std::string data;
    int16_t with_mask;
    std::string block;
  };
  // Dots 1 to 8, four bits each. Bit 0 is set in 1, 3, 5 and 7, giving AAh; bit 1 in 2, 3, 6 and
  // 7, giving 66h; bit 2 in 4 to 7, giving 1Eh; bit 3 in 8 alone, giving 01h.
  const std::string pixels_1_to_8 = bytes({0x12, 0x34, 0x56, 0x78});
  // 32 different bytes, so a swapped half or line would show; one-bit data is expected back
  // unchanged.
  std::string font_glyph;
  for (int i = 0; i < 32; ++i) font_glyph += static_cast<char>(i * 9 + 1);
  // From depth 4 up the block equals the stored data, and the mask flag adds nothing.
  const std::string deep = bytes({0x00, 0x81, 0xFF, 0x7E, 0x10, 0x20, 0x30, 0x40});
  // At depth 1, 1Bh E4h are the dots 0 1 2 3 3 2 1 0: the low bits make 5Ah, the high bits 3Ch,
  // and the dots other than 0 the mask 7Eh.
  const Case cases[] = {
      {"depth 3", 3, 8, 1, 0, 0, pixels_1_to_8, 0, bytes({0xAA, 0x66, 0x1E, 0x01})},
      {"depth 3, mask", 3, 8, 1, 0, 0, pixels_1_to_8, 1, bytes({0xFF, 0xAA, 0x66, 0x1E, 0x01})},
      {"depth 2", 2, 8, 1, 0, 0, pixels_1_to_8, 0, bytes({0xAA, 0x66, 0x1E})},
      {"depth 2, mask", 2, 8, 1, 0, 0, pixels_1_to_8, 1, bytes({0xFF, 0xAA, 0x66, 0x1E})},
      {"depth 1", 1, 8, 1, 0, 0, bytes({0x1B, 0xE4}), 0, bytes({0x5A, 0x3C})},
      {"depth 1, mask", 1, 8, 1, 0, 0, bytes({0x1B, 0xE4}), 1, bytes({0x7E, 0x5A, 0x3C})},
      {"depth 0, 16 x 16", 0, 16, 16, 0, 0, font_glyph, 0, font_glyph},
      {"depth 0, mask", 0, 8, 2, 0, 0, bytes({0x3C, 0x81}), 1, bytes({0x3C, 0x81, 0x3C, 0x81})},
      {"mask flag other than 1", 3, 8, 1, 0, 0, pixels_1_to_8, 2, bytes({0xAA, 0x66, 0x1E, 0x01})},
      {"depth 4", 4, 8, 1, 0, 0, deep, 0, deep},
      {"depth 5, mask", 5, 8, 1, 0, 0, deep, 1, deep},
      {"depth 7, mask", 7, 4, 2, 0, 0, deep, 1, deep},
      {"first = last away from 0", 1, 8, 1, 300, 300, bytes({0x1B, 0xE4}), 0,
       bytes({0x5A, 0x3C})},
      // Depth 2 keeps three planes; the next character starts right after plane 2.
      {"depth 2, two characters", 2, 8, 1, 0, 1,
       pixels_1_to_8 + bytes({0x80, 0x00, 0x00, 0x09}), 0,
       bytes({0xAA, 0x66, 0x1E, 0x01, 0x00, 0x00})},
      {"depth 2, two characters, mask", 2, 8, 1, 0, 1,
       pixels_1_to_8 + bytes({0x80, 0x00, 0x00, 0x09}), 1,
       bytes({0xFF, 0xAA, 0x66, 0x1E, 0x81, 0x01, 0x00, 0x00})},
      // Dots past the last whole byte are not stored: 3 x 3 dots of 2 bits are 2 bytes.
      {"partial byte", 1, 3, 3, 0, 1, bytes({0x1B, 0xE4, 0xFF, 0x00}), 0,
       bytes({0x5A, 0x3C, 0xF0, 0xF0})},
  };
  for (const Case& c : cases) {
    BfntFile file;
    file.colour = c.colour;
    file.width = c.width;
    file.height = c.height;
    file.first = c.first;
    file.last = c.last;
    file.data = c.data;
    const auto block = load(file, c.with_mask, c.block.size());
    // Ends the test on a refused file, before the empty optional is dereferenced.
    ASSERT_TRUE(block.has_value()) << c.name;
    EXPECT_EQ(*block, c.block) << c.name;
    EXPECT_EQ(image_header_word(header, BFNT_FIRST), c.first) << c.name;
    EXPECT_EQ(header.raw[BFNT_COLOUR], c.colour) << c.name;
  }
}

// A palette has 2 to the power of depth + 1 entries of three bytes, and each byte loses its low 7
// - depth bits. The first byte, 200, becomes 12 at depth 3 and 1 at depth 0, and stays 200 at
// depth 7.
TEST_F(ImageLoaderTest, PaletteIsReadAndShiftedToTheDepth) {
  struct Case {
    uint8_t depth;
    int16_t entries;
  };
  for (const Case c : {Case{3, 16}, Case{0, 2}, Case{1, 4}, Case{7, 256}}) {
    BfntFile file;
    file.colour = static_cast<uint8_t>(0x80 | c.depth);
    std::string palette;
    for (int i = 0; i < 3 * c.entries; ++i) palette += static_cast<char>(i * 11 + 200);
    file.palette = palette;
    file.width = 8;
    file.height = 1;
    file.data = std::string(8, '\x01');  // enough for any depth
    // Drops the pointer to the palette freed in the round before.
    header = ImageHeader{};
    // One byte is all that can be asked for: at depth 0 the 8 x 1 character fills just one.
    const auto block = load(file, 0, 1);
    ASSERT_TRUE(block.has_value()) << "depth " << int{c.depth};
    ASSERT_EQ(header.palette_count, c.entries);
    ASSERT_NE(header.palette, nullptr);
    for (int i = 0; i < 3 * c.entries; ++i) {
      // The cast comes before the shift because char may be signed, and a negative value would
      // shift in ones.
      EXPECT_EQ(header.palette[i], static_cast<uint8_t>(palette[i]) >> (7 - c.depth))
          << "depth " << int{c.depth} << " byte " << i;
    }
    far_free(header.palette);
  }
}

// Depth 3 with a palette: the characters start at 32 + 48 = 80.
TEST_F(ImageLoaderTest, CharactersFollowThePalette) {
  BfntFile file;
  file.colour = 0x83;
  file.palette = std::string(48, '\x0F');
  file.data = bytes({0x12, 0x34, 0x56, 0x78});
  // 32 header bytes, 48 of palette and 4 of characters.
  ASSERT_EQ(file.bytes().size(), 84u);
  EXPECT_EQ(load(file, 0, 4), bytes({0xAA, 0x66, 0x1E, 0x01}));
  far_free(header.palette);
}

// image_load leaves both palette fields alone when bit 7 of the colour byte is clear, so a caller
// that reuses a header must not take an old pointer for a new palette.
TEST_F(ImageLoaderTest, HeaderWithoutPaletteKeepsPaletteFields) {
  uint8_t marker = 0;
  header.palette_count = 77;
  header.palette = &marker;
  BfntFile file;
  file.colour = 3;
  file.data = bytes({0x12, 0x34, 0x56, 0x78});
  ASSERT_TRUE(load(file, 0, 4).has_value());
  EXPECT_EQ(header.palette_count, 77);
  EXPECT_EQ(header.palette, &marker);
}

TEST_F(ImageLoaderTest, LargeBlocksAreAddressedLinearly) {
  // 300 characters of 64 x 16 at depth 3: 153600 bytes, past 64 KB.
  BfntFile file;
  // A character has 1024 dots of four bits, so 512 bytes, with 128 to each plane. Character 128
  // starts at 512 * 128 = 65536, the first offset past 16 bits.
  file.colour = 3;
  file.width = 64;
  file.height = 16;
  file.first = 0;
  file.last = 299;
  for (int k = 0; k < 300; ++k) {
    for (int i = 0; i < 512; ++i) file.data += static_cast<char>(k % 16 * 0x11);  // colour k % 16
  }
  put_file("BIG.C64", file.bytes());
  ImageBlock* block = image_load("A:\\BIG.C64", &header, 0);
  ASSERT_NE(block, nullptr);
  for (int k : {0, 1, 127, 128, 255, 299}) {
    for (int plane = 0; plane < 4; ++plane) {
      // Character 299 has colour 11 (1011b): planes 0, 1 and 3 are filled with FFh and plane 2
      // with 0. The checks take the first and last byte of each plane.
      const uint8_t want = (k % 16 >> plane & 1) ? 0xFF : 0x00;
      EXPECT_EQ(block[512 * k + 128 * plane], want) << k << " " << plane;
      EXPECT_EQ(block[512 * k + 128 * plane + 127], want) << k << " " << plane;
    }
  }
  far_free(block);
}

// Each case but the empty file spoils one thing in a good file. Several aim at 16-bit arithmetic:
// 16385 * 4 = 65540 wraps to 4, -8 * -1 gives a plausible 8, 256 * 128 = 32768 is one more than
// int16_t holds, and the range -32768 to 32767 counts 65536 characters, which wraps to 0.
TEST_F(ImageLoaderTest, RefusesBrokenFiles) {
  BfntFile good;
  good.colour = 3;
  good.data = bytes({0x12, 0x34, 0x56, 0x78});
  // Works on a copy, so no change carries over to the next case.
  auto with = [&](auto change) {
    BfntFile f = good;
    change(f);
    return f.bytes();
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty file", ""},
      {"short header", good.bytes().substr(0, 31)},
      {"magic byte 5 not 1Ah", [&] { std::string b = good.bytes(); b[4] = 0x1B; return b; }()},
      {"magic letters", [&] { std::string b = good.bytes(); b[0] = 'b'; return b; }()},
      {"depth 8", with([](BfntFile& f) { f.colour = 8; })},
      {"depth 127", with([](BfntFile& f) { f.colour = 0x7F; })},
      {"short palette", with([](BfntFile& f) { f.colour = 0x83; f.palette = std::string(47, 1); f.data = ""; })},
      {"last before first", with([](BfntFile& f) { f.first = 5; f.last = 4; })},
      {"negative range", with([](BfntFile& f) { f.first = 100; f.last = -100; })},
      {"short character data", with([](BfntFile& f) { f.data.pop_back(); })},
      {"second character short", with([](BfntFile& f) { f.last = 1; f.data += "abc"; })},
      {"character too small for a byte", with([](BfntFile& f) { f.width = 1; f.height = 1; })},
      {"32768 dots", with([](BfntFile& f) { f.width = 256; f.height = 128; })},
      {"product wraps to a small size", with([](BfntFile& f) { f.width = 16385; f.height = 4; })},
      {"negative width", with([](BfntFile& f) { f.width = -8; f.height = -1; })},
      {"zero height", with([](BfntFile& f) { f.height = 0; })},
      {"huge count", with([](BfntFile& f) { f.first = -32768; f.last = 32767; f.width = 64; f.height = 16; })},
  };
  for (const Case& c : cases) {
    put_file("BAD.BIN", c.bytes);
    header = ImageHeader{};
    EXPECT_EQ(image_load("A:\\BAD.BIN", &header, 0), nullptr) << c.name;
  }
  EXPECT_EQ(image_load("A:\\MISSING.BIN", &header, 0), nullptr);
}

// A refused file gives back everything it took: the arena is as large afterwards.
TEST_F(ImageLoaderTest, FailedLoadsKeepNoMemory) {
  // 500 characters of 64 x 16 at depth 3 with a palette: a 256000-byte block, but the data
  // of only one character.
  BfntFile file;
  // The palette is complete, so it is the character data that runs short.
  file.colour = 0x83;
  file.palette = std::string(48, 1);
  file.width = 64;
  file.height = 16;
  file.first = 0;
  file.last = 499;
  file.data = std::string(512, '\x11');
  put_file("SHORT.C64", file.bytes());
  for (int attempt = 0; attempt < 4; ++attempt) {
    header = ImageHeader{};
    ASSERT_EQ(image_load("A:\\SHORT.C64", &header, 0), nullptr) << attempt;
    // Nothing is left for the caller to free after a refusal.
    EXPECT_EQ(header.palette, nullptr);
  }
  // Four blocks kept by mistake would have taken 1024000 bytes; this asks for 409600 in one piece.
  void* most = far_malloc(400 * 1024);
  EXPECT_NE(most, nullptr);
  far_free(most);
}

}  // namespace
