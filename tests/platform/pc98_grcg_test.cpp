// The graphic charger between the processor and the planes: tile write, read-modify-write,
// plane protection, compare reads, and the planes reached directly while it is off.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/face/cpu.h"
#include "support/machine_fixture.h"

namespace {

// Each test seeds the planes, programs the charger through its ports, makes a processor access
// through a plane window and then looks at the plane bytes or the value read. Two tables give
// hand-worked results for single byte accesses. The block test has no such table: it runs the same
// accesses in block form and one at a time from identical planes and compares the outcomes. The
// mode must be written before the tiles, because a mode write starts the tile sequence again at
// the first plane.
constexpr uint16_t OFFSET = 1234;
// Plane bytes at OFFSET before each case: pixels (bit 7 first) of colours 5 9 5 9 6 10 6 10.
constexpr uint8_t Before[4] = {0xF0, 0x0F, 0xAA, 0x55};

void seed_planes() {
  for (int p = 0; p < 4; ++p) pc98().graphics.planes[0][p][OFFSET] = Before[p];
}

// Four tile bytes go out even for mode 0, where the tests show they have no effect on the access.
void set_grcg(uint8_t mode, const uint8_t (&tiles)[4]) {
  outp(0x7C, mode);
  for (uint8_t tile : tiles) outp(0x7E, tile);
}

struct WriteCase {
  const char* name;
  uint8_t mode;
  uint8_t tiles[4];
  uint16_t window;
  uint8_t data;
  uint8_t after[4];
};

// Mode bit 7 turns the charger on, bit 6 chooses read-modify-write, and bits 0 to 3 protect planes
// B, R, G and I. In read-modify-write, data bits of 1 take the tile and bits of 0 keep the plane:
// F0h with data 3Ch and tile FFh gives C0h | 3Ch = FCh. The window picks a plane just while the
// charger is off.
const WriteCase WriteCases[] = {
    {"tile_write_ignores_data", 0x80, {0xFF, 0x00, 0x12, 0x34}, 0xA800, 0x5A,
     {0xFF, 0x00, 0x12, 0x34}},
    {"tile_write_spares_protected_b_g", 0x85, {0xFF, 0x00, 0x12, 0x34}, 0xE000, 0x5A,
     {0xF0, 0x00, 0xAA, 0x34}},
    {"rmw_takes_tile_under_ones", 0xC0, {0xFF, 0x00, 0xFF, 0x00}, 0xA800, 0x3C,
     {0xFC, 0x03, 0xBE, 0x41}},
    {"rmw_spares_protected_r_i", 0xCA, {0xFF, 0x00, 0xFF, 0x00}, 0xB800, 0x3C,
     {0xFC, 0x0F, 0xBE, 0x55}},
    {"off_writes_one_plane", 0x00, {0xFF, 0xFF, 0xFF, 0xFF}, 0xB000, 0x5A,
     {0xF0, 0x5A, 0xAA, 0x55}},
};

class GrcgWrite : public MachineTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(GrcgWrite, StoresIntoThePlanes) {
  const WriteCase& c = GetParam();
  seed_planes();
  set_grcg(c.mode, c.tiles);
  pokeb(c.window, OFFSET, c.data);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(pc98().graphics.planes[0][p][OFFSET], c.after[p]) << "plane " << p;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, GrcgWrite, ::testing::ValuesIn(WriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReadCase {
  const char* name;
  uint8_t mode;
  uint8_t tiles[4];
  uint16_t window;
  uint8_t expected;
};

const ReadCase ReadCases[] = {
    {"colour_5", 0x80, {0xFF, 0x00, 0xFF, 0x00}, 0xA800, 0xA0},
    {"colour_10", 0x80, {0x00, 0xFF, 0x00, 0xFF}, 0xA800, 0x05},
    {"colour_3_matches_nothing", 0x80, {0xFF, 0xFF, 0x00, 0x00}, 0xA800, 0x00},
    {"protected_g_i_ignored", 0x8C, {0xFF, 0x00, 0xFF, 0x00}, 0xA800, 0xF0},
    {"only_b_compared", 0x8E, {0xFF, 0xFF, 0xFF, 0xFF}, 0xE000, 0xF0},
    {"rmw_mode_compares_too", 0xC0, {0x00, 0xFF, 0xFF, 0x00}, 0xB000, 0x0A},
    {"off_reads_the_plane", 0x00, {0xFF, 0xFF, 0xFF, 0xFF}, 0xB800, 0xAA},
};

class GrcgRead : public MachineTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(GrcgRead, ComparesOrReads) {
  const ReadCase& c = GetParam();
  seed_planes();
  set_grcg(c.mode, c.tiles);
  EXPECT_EQ(peekb(c.window, OFFSET), c.expected);
  // A read must leave the planes alone, in either charger mode.
  for (int p = 0; p < 4; ++p) EXPECT_EQ(pc98().graphics.planes[0][p][OFFSET], Before[p]);
}

INSTANTIATE_TEST_SUITE_P(Modes, GrcgRead, ::testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MachineTest, GrcgModeWriteRestartsTheTileSequence) {
  outp(0x7C, 0x80);
  outp(0x7E, 0x11);
  outp(0x7E, 0x22);
  // Two tiles are already in, so without the restart 01h would land in the third plane instead of
  // the first.
  set_grcg(0x80, {0x01, 0x02, 0x04, 0x08});
  pokeb(0xA800, 0, 0);
  EXPECT_EQ(pc98().graphics.planes[0][0][0], 0x01);
  EXPECT_EQ(pc98().graphics.planes[0][1][0], 0x02);
  EXPECT_EQ(pc98().graphics.planes[0][2][0], 0x04);
  EXPECT_EQ(pc98().graphics.planes[0][3][0], 0x08);
}

TEST_F(MachineTest, GrcgWordFillClearsEveryPlaneOfTheDrawingPage) {
  for (int page = 0; page < 2; ++page) {
    for (int p = 0; p < 4; ++p) {
      // Both pages get a nonzero value, so a clear that misses or strays can be seen.
      for (auto& byte : pc98().graphics.planes[page][p]) byte = 0x5A;
    }
  }
  outp(0xA6, 1);
  set_grcg(0x80, {0, 0, 0, 0});
  // Tile write ignores the FFFFh and stores the zero tiles. 16000 words cover offsets 0 to 31999.
  poke_fill(0xA800, 0, 0xFFFF, 16000);
  outp(0x7C, 0);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(pc98().graphics.planes[1][p][0], 0);
    EXPECT_EQ(pc98().graphics.planes[1][p][31999], 0);
    EXPECT_EQ(pc98().graphics.planes[1][p][32000], 0x5A) << "beyond the 16000 words";
    EXPECT_EQ(pc98().graphics.planes[0][p][100], 0x5A) << "the other page";
  }
}

// The block forms against the single accesses one after the other, in each charger mode,
// over blocks inside one window, across two windows and wrapping within the segment.
struct BlockCase {
  uint8_t mode;
  // The length is in bytes; the word fill uses half of it.
  uint16_t segment, offset, length;
};

class GrcgBlock : public MachineTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(GrcgBlock, BlockFormsMatchSingleAccesses) {
  const BlockCase& c = GetParam();
  auto& planes = pc98().graphics.planes;
  uint32_t seed = 12345;
  for (auto& page : planes) {
    for (auto& plane : page) {
      // Pseudo-random bytes on both pages make a store to a wrong plane, page or offset very
      // likely to show.
      for (auto& byte : plane) byte = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    }
  }
  // Taken before any store, this copy is the common starting point for both ways of writing.
  auto before = std::make_unique<GraphicsState>(pc98().graphics);
  std::vector<uint8_t> source(c.length);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 37 + 11);
  outp(0xA6, 1);
  set_grcg(c.mode, {0x0F, 0xF0, 0x3C, 0xC3});

  std::vector<uint8_t> read_block(c.length), read_single(c.length);
  peek_bytes(c.segment, c.offset, read_block.data(), c.length);
  for (uint16_t i = 0; i < c.length; ++i) {
    // The cast wraps the offset within the segment: FF00h + 100h becomes 0000h.
    read_single[i] = peekb(c.segment, static_cast<uint16_t>(c.offset + i));
  }
  EXPECT_EQ(read_block, read_single);

  poke_bytes(c.segment, c.offset, source.data(), c.length);
  // Starting one byte later makes the fill overlap the copied block and run one byte past it, at
  // an odd offset when the block starts at an even one. The two bytes of 81E7h differ, so their
  // order matters.
  poke_fill(c.segment, static_cast<uint16_t>(c.offset + 1), 0x81E7, c.length / 2);
  auto by_block = std::make_unique<GraphicsState>(pc98().graphics);

  // Just the planes go back; the drawing page, mode and tiles stay as set, so the single stores
  // run under the same conditions.
  std::memcpy(pc98().graphics.planes, before->planes, sizeof before->planes);
  for (uint16_t i = 0; i < c.length; ++i) {
    pokeb(c.segment, static_cast<uint16_t>(c.offset + i), source[i]);
  }
  for (uint16_t i = 0; i < c.length / 2; ++i) {
    // The fill's words must come after all the byte stores, as in the block pass, because the
    // ranges overlap and the later store decides.
    poke(c.segment, static_cast<uint16_t>(c.offset + 1 + 2 * i), 0x81E7);
  }
  EXPECT_EQ(std::memcmp(by_block->planes, pc98().graphics.planes, sizeof by_block->planes), 0);
  // Guards against a pass in which neither form stored anything.
  EXPECT_NE(std::memcmp(before->planes, pc98().graphics.planes, sizeof before->planes), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, GrcgBlock,
    ::testing::Values(BlockCase{0x00, 0xA800, 100, 300}, BlockCase{0x80, 0xA800, 100, 300},
                      BlockCase{0xC0, 0xE000, 100, 300}, BlockCase{0xC5, 0xB000, 100, 300},
                      BlockCase{0x00, 0xA800, 0x7F00, 0x200},   // into plane R
                      BlockCase{0xC0, 0xB800, 0xFF00, 0x200},   // wraps to B800:0000
                      BlockCase{0x8A, 0xE000, 0x7FF0, 0x20}));  // past the I window

}  // namespace
