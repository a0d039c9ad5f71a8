// Character images, the silhouette stamp and saved blocks: whole bytes between memory and the
// drawing page.
#include "graphics/blocks.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/display.h"
#include "graphics/fill.h"
#include "graphics/page_view.h"
#include "support/game_fixture.h"

namespace {

class BlocksTest : public GameTest {
 protected:
  // Three characters of 512 bytes, every byte different from its neighbours.
  std::vector<uint8_t> images = [] {
    // One character is four planes of 128 bytes, each 16 lines of 8 bytes, or 64 dots across.
    // Character n therefore starts at byte 512 * n.
    std::vector<uint8_t> bytes(3 * 512);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    return bytes;
  }();
  // Reads page 0 directly, 80 bytes to a line, without going through the drawing calls under test.
  uint8_t& plane_byte(int plane, int line, int column) {
    return pc98().graphics.planes[0][plane][line * 80 + column];
  }
};

TEST_F(BlocksTest, CharacterImageCopiesAllFourPlanes) {
  paint_page(0, busy_byte);
  draw_character_image(ByteColumn{10}, Line{20}, 2, images.data());
  for (int plane = 0; plane < 4; ++plane) {
    for (int line = 18; line < 38; ++line) {
      for (int column = 8; column < 20; ++column) {
        const int r = line - 20;
        const int b = column - 10;
        const bool inside = r >= 0 && r < 16 && b >= 0 && b < 8;
        const uint8_t want = inside ? images[1024 + 128 * plane + 8 * r + b]
                                    : busy_byte(plane, line * 80 + column);
        EXPECT_EQ(plane_byte(plane, line, column), want)
            << "plane " << plane << " line " << line << " column " << column;
      }
    }
  }
}

TEST_F(BlocksTest, StampPaintsTheColourUnderPlaneZeroBitsOnly) {
  struct Case {
    const char* name;
    bool picture;  // over a busy picture, else over colour 0
    int16_t colour;
  };
  for (const Case c : {Case{"blank page", false, 6}, Case{"picture", true, 6},
                       Case{"picture, colour 0", true, 0}, Case{"picture, colour 15", true, 15}}) {
    // Each case starts on a fresh machine, or the stamp of the case before would still be on the
    // page.
    machine_reset(quiet_config());
    if (c.picture) paint_page(0, busy_byte);
    std::vector<int> before(640 * 40);
    for (int y = 0; y < 40; ++y) {
      // The colours are kept before stamping because a dot whose mask bit is 0 must keep its old
      // colour, whatever the picture held there.
      for (int x = 0; x < 640; ++x) before[y * 640 + x] = page_colour(0, x, y);
    }
    stamp_character_mask(ByteColumn{4}, Line{12}, c.colour, 1, images.data());
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 640; ++x) {
        const int r = y - 12;
        const int px = x - 32;
        bool dot = false;
        if (r >= 0 && r < 16 && px >= 0 && px < 64) {
          // The mask is plane 0 of character 1, from byte 512, and bit 7 is the leftmost dot. At
          // px = 10 the test reads byte 1 of the line and shifts by 5. Column 4 puts px = 0 at x =
          // 32.
          dot = (images[512 + 8 * r + px / 8] >> (7 - px % 8)) & 1;
        }
        const int want = dot ? c.colour : before[y * 640 + x];
        ASSERT_EQ(page_colour(0, x, y), want) << c.name << " at " << x << "," << y;
      }
    }
    // The GRCG must be off again after the stamp, since while it is on it changes what ordinary
    // writes to the planes do.
    EXPECT_EQ(pc98().grcg.mode, 0);
  }
}

TEST_F(BlocksTest, StampOfAnEmptyPlaneChangesNothing) {
  paint_page(0, busy_byte);
  for (int i = 0; i < 128; ++i) images[512 + i] = 0;  // plane 0 of character 1
  stamp_character_mask(ByteColumn{30}, Line{100}, 9, 1, images.data());
  for (int plane = 0; plane < 4; ++plane) {
    for (int offset = 0; offset < 32000; ++offset) {
      ASSERT_EQ(pc98().graphics.planes[0][plane][offset], busy_byte(plane, offset));
    }
  }
}

TEST_F(BlocksTest, SavedBlockHoldsHeaderThenPlanes) {
  paint_page(0, busy_byte);
  // The block takes 4 bytes of header and four planes of 20 * 8 = 160 bytes, 644 in all. The 16
  // bytes of 0xEE after it show an overrun.
  std::vector<uint8_t> buffer(644 + 16, 0xEE);
  save_block(ByteColumn{13}, Line{56}, 20, 8, buffer.data());
  // Width in bytes, then height in lines, each a 16-bit value with its low byte first.
  EXPECT_EQ(buffer[0], 20);
  EXPECT_EQ(buffer[1], 0);
  EXPECT_EQ(buffer[2], 8);
  EXPECT_EQ(buffer[3], 0);
  for (int plane = 0; plane < 4; ++plane) {
    for (int row = 0; row < 8; ++row) {
      for (int b = 0; b < 20; ++b) {
        EXPECT_EQ(buffer[4 + plane * 160 + row * 20 + b], plane_byte(plane, 56 + row, 13 + b))
            << plane << " " << row << " " << b;
      }
    }
  }
  EXPECT_EQ(buffer[644], 0xEE);  // nothing past the block
}

TEST_F(BlocksTest, BlocksRestoreAtAnyPlace) {
  struct Case {
    int16_t column, line, width, height, to_column, to_line;
  };
  const Case cases[] = {
      {13, 56, 20, 8, 13, 56},  // back where it came from
      {13, 56, 20, 8, 50, 150}, // elsewhere, apart from the source
      {20, 40, 40, 32, 21, 45}, // elsewhere, overlapping the source
      {0, 0, 80, 400, 0, 0},    // a whole page: more than 64 KB
  };
  for (const Case& c : cases) {
    machine_reset(quiet_config());
    paint_page(0, busy_byte);
    // The whole page needs 4 + 4 * 80 * 400 = 128004 bytes, so both calls must step past a 64 KB
    // boundary in the buffer.
    std::vector<uint8_t> buffer(4 + 4 * c.width * c.height);
    save_block(ByteColumn{c.column}, Line{c.line}, c.width, c.height, buffer.data());
    for (int plane = 0; plane < 4; ++plane) {
      for (int offset = 0; offset < 32000; ++offset) {
        // The page is overwritten between save and restore, so the picture can only come back from
        // the buffer, and bytes around the target have a known value of their own.
        pc98().graphics.planes[0][plane][offset] = static_cast<uint8_t>(offset * 3);
      }
    }
    restore_block(ByteColumn{c.to_column}, Line{c.to_line}, buffer.data());
    for (int plane = 0; plane < 4; ++plane) {
      for (int line = 0; line < 400; ++line) {
        for (int column = 0; column < 80; ++column) {
          const int r = line - c.to_line;
          const int b = column - c.to_column;
          const bool inside = r >= 0 && r < c.height && b >= 0 && b < c.width;
          const uint8_t want = inside ? busy_byte(plane, (c.line + r) * 80 + c.column + b)
                                      : static_cast<uint8_t>((line * 80 + column) * 3);
          ASSERT_EQ(plane_byte(plane, line, column), want)
              << "to " << c.to_column << "," << c.to_line << " plane " << plane << " line " << line
              << " column " << column;
        }
      }
    }
  }
}

// Outside the blocks' contract: areas that reach off the page are refused whole.
TEST_F(BlocksTest, AreasOffThePageAreRefused) {
  paint_page(0, busy_byte);
  std::vector<uint8_t> buffer(4 + 4 * 80 * 20, 0xEE);
  draw_character_image(ByteColumn{73}, Line{0}, 0, images.data());
  draw_character_image(ByteColumn{0}, Line{385}, 0, images.data());
  draw_character_image(ByteColumn{-1}, Line{0}, 0, images.data());
  stamp_character_mask(ByteColumn{73}, Line{0}, 5, 0, images.data());
  save_block(ByteColumn{70}, Line{0}, 11, 2, buffer.data());
  save_block(ByteColumn{0}, Line{399}, 1, 2, buffer.data());
  // A width of zero is refused as well, without writing a header.
  save_block(ByteColumn{0}, Line{0}, 0, 2, buffer.data());
  // The header comes first in a saved block, so an untouched first byte shows that none of the
  // three saves wrote one.
  EXPECT_EQ(buffer[0], 0xEE);
  // A hand-made header of width 11 and height 2: restored at column 70 it would end at 81. The
  // zero planes that follow would blank page bytes if any were copied.
  const uint8_t too_wide[4] = {11, 0, 2, 0};
  std::vector<uint8_t> block(too_wide, too_wide + 4);
  block.resize(4 + 4 * 11 * 2, 0);
  restore_block(ByteColumn{70}, Line{0}, block.data());
  // One look at the whole page covers the draws, the stamp and the restore together.
  for (int plane = 0; plane < 4; ++plane) {
    for (int offset = 0; offset < 32000; ++offset) {
      ASSERT_EQ(pc98().graphics.planes[0][plane][offset], busy_byte(plane, offset));
    }
  }
}

}  // namespace
