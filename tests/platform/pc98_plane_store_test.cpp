// Word stores and word fills into the plane windows give exactly what the same bytes stored
// one at a time give, in every charger mode, for the data the game's spans and bands use
// (all ones, end masks) and for runs short and long enough to take each path of the fill.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/face/cpu.h"
#include "support/machine_fixture.h"

namespace {

struct StoreCase {
  const char* name;
  uint8_t mode;  // port 7Ch
  uint16_t segment, offset;
  uint16_t value;
  uint16_t words;
  bool changes = true;  // false where the data has no 1 bit in read-modify-write
};

const StoreCase StoreCases[] = {
    {"off_equal_bytes_long", 0x00, 0xB000, 6, 0x5A5A, 40},
    {"off_equal_bytes_short", 0x00, 0xA800, 3, 0x5A5A, 3},
    {"off_unequal_bytes", 0x00, 0xE000, 10, 0x1234, 5},
    {"tile_write_short", 0x80, 0xA800, 100, 0x0000, 1},
    {"tile_write_long", 0x80, 0xA800, 99, 0x0000, 45},
    {"tile_write_protected", 0x85, 0xB800, 200, 0x0000, 7},
    {"rmw_all_ones_short", 0xC0, 0xA800, 400, 0xFFFF, 2},
    {"rmw_all_ones_long", 0xC0, 0xA800, 401, 0xFFFF, 40},
    {"rmw_all_ones_protected", 0xCA, 0xA800, 402, 0xFFFF, 33},
    {"rmw_left_end_mask", 0xC0, 0xA800, 500, 0xFF07, 1},
    {"rmw_right_end_mask", 0xC0, 0xA800, 502, 0xC0FF, 1},
    {"rmw_mask_run", 0xC3, 0xB000, 777, 0x81E7, 9},
    {"rmw_no_bits", 0xC0, 0xA800, 600, 0x0000, 4, false},
    {"rmw_last_word_of_window", 0xC0, 0xA800, 0x7FFE, 0x3CC3, 1},
};

class PlaneStore : public MachineTest, public ::testing::WithParamInterface<StoreCase> {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    uint32_t seed = 2024;
    for (auto& page : pc98().graphics.planes) {
      for (auto& plane : page) {
        for (auto& byte : plane) {
          seed = seed * 1103515245 + 12345;
          byte = static_cast<uint8_t>(seed >> 16);
        }
      }
    }
    before = std::make_unique<GraphicsState>(pc98().graphics);
    outp(0xA6, 1);
    outp(0x7C, GetParam().mode);
    for (uint8_t tile : {0x0F, 0xF0, 0x3C, 0xC3}) outp(0x7E, tile);
  }

  // The planes after the block form against the same words stored as single bytes, low byte
  // first, on the planes as they were before.
  void expect_as_byte_stores() {
    const StoreCase& c = GetParam();
    auto by_block = std::make_unique<GraphicsState>(pc98().graphics);
    std::memcpy(pc98().graphics.planes, before->planes, sizeof before->planes);
    for (uint16_t i = 0; i < c.words; ++i) {
      const auto at = static_cast<uint16_t>(c.offset + 2 * i);
      pokeb(c.segment, at, static_cast<uint8_t>(c.value));
      pokeb(c.segment, static_cast<uint16_t>(at + 1), static_cast<uint8_t>(c.value >> 8));
    }
    EXPECT_EQ(std::memcmp(by_block->planes, pc98().graphics.planes, sizeof by_block->planes), 0);
    EXPECT_EQ(std::memcmp(before->planes, pc98().graphics.planes, sizeof before->planes) != 0,
              c.changes);
  }

  std::unique_ptr<GraphicsState> before;
};

TEST_P(PlaneStore, WordFillMatchesByteStores) {
  const StoreCase& c = GetParam();
  poke_fill(c.segment, c.offset, c.value, c.words);
  expect_as_byte_stores();
}

TEST_P(PlaneStore, WordStoresMatchByteStores) {
  const StoreCase& c = GetParam();
  for (uint16_t i = 0; i < c.words; ++i) {
    poke(c.segment, static_cast<uint16_t>(c.offset + 2 * i), c.value);
  }
  expect_as_byte_stores();
}

INSTANTIATE_TEST_SUITE_P(Modes, PlaneStore, ::testing::ValuesIn(StoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The stores reach the drawing page and nothing beyond the words stored.
TEST_F(MachineTest, WordStoreChangesOnlyItsTwoBytesOfTheDrawingPage) {
  auto before = std::make_unique<GraphicsState>(pc98().graphics);
  outp(0xA6, 1);
  outp(0x7C, 0xC0);
  for (uint8_t tile : {0xFF, 0xFF, 0xFF, 0xFF}) outp(0x7E, tile);
  poke(0xA800, 1001, 0x8001);
  outp(0x7C, 0);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(pc98().graphics.planes[1][p][1001], 0x01) << "plane " << p;
    EXPECT_EQ(pc98().graphics.planes[1][p][1002], 0x80) << "plane " << p;
    pc98().graphics.planes[1][p][1001] = 0;
    pc98().graphics.planes[1][p][1002] = 0;
  }
  EXPECT_EQ(std::memcmp(before->planes, pc98().graphics.planes, sizeof before->planes), 0);
}

}  // namespace
