// A span store (poke_span) leaves the planes, and tells a watching tool, exactly what the
// word store, the word fill and the word store it stands for leave and tell, made one after
// the other: in every mode of the charger, with planes protected, with end words of partial
// masks and a fill of all ones or not, in each plane window, at the end of a window (where the
// span leaves it) and across the end of its segment; and runs of spans and words handed over
// together (poke_runs) as each on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/face/cpu.h"
#include "platform/pc98/grcg.h"
#include "support/machine_fixture.h"

namespace {

struct SpanCase {
  const char* name;
  uint8_t mode;  // port 7Ch
  uint16_t segment, offset;
  uint16_t first, fill, count, last;
};

const SpanCase SpanCases[] = {
    {"rmw_ends_masked", 0xC0, 0xA800, 1000, 0xFF07, 0xFFFF, 5, 0xC0FF},
    {"rmw_no_middle", 0xC0, 0xA800, 2000, 0xFF3F, 0xFFFF, 0, 0xF8FF},
    {"rmw_long_middle", 0xC0, 0xA800, 3200, 0xFF01, 0xFFFF, 38, 0x80FF},
    {"rmw_partial_fill", 0xC0, 0xB000, 400, 0x0F0F, 0x81E7, 9, 0xF00F},
    {"rmw_protected", 0xC5, 0xA800, 81, 0xFF7F, 0xFFFF, 7, 0xFEFF},
    {"tile_write", 0x80, 0xB800, 640, 0x1234, 0x0000, 12, 0x4321},
    {"tile_write_protected", 0x8A, 0xE000, 642, 0x1234, 0x0000, 33, 0x4321},
    {"off_equal_fill", 0x00, 0xE000, 77, 0xFF00, 0x5A5A, 40, 0x00FF},
    {"off_unequal_fill", 0x00, 0xB000, 6, 0x0102, 0x1234, 3, 0x0304},
    {"rmw_last_words_of_window", 0xC0, 0xA800, 0x7FF0, 0xFF03, 0xFFFF, 6, 0xC0FF},
    {"rmw_leaves_the_window", 0xC0, 0xA800, 0x7FF4, 0xFF03, 0xFFFF, 6, 0xC0FF},
    {"off_across_two_windows", 0x00, 0xA800, 0x7FFB, 0x1111, 0x2222, 2, 0x3333},
    {"rmw_wraps_in_segment", 0xC0, 0xA000, 0xFFF8, 0xFF1F, 0xFFFF, 3, 0xE0FF},
};

struct Told {
  uint16_t segment, offset;
  uint32_t bytes;
  uint8_t mode;
  bool operator==(const Told&) const = default;
};

std::vector<Told> told;

void note(uint16_t segment, uint16_t offset, uint32_t bytes) {
  told.push_back(Told{segment, offset, bytes, pc98().grcg.mode});
}

class SpanStore : public MachineTest, public ::testing::WithParamInterface<SpanCase> {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    uint32_t seed = 77;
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
    told.clear();
  }

  void three_stores() {
    const SpanCase& c = GetParam();
    poke(c.segment, c.offset, c.first);
    poke_fill(c.segment, static_cast<uint16_t>(c.offset + 2), c.fill, c.count);
    poke(c.segment, static_cast<uint16_t>(c.offset + 2 + 2 * c.count), c.last);
  }

  void span_store() {
    const SpanCase& c = GetParam();
    poke_span(c.segment, c.offset, c.first, c.fill, c.count, c.last);
  }

  std::unique_ptr<GraphicsState> before;
};

TEST_P(SpanStore, LeavesThePlanesAsItsThreeStores) {
  span_store();
  auto by_span = std::make_unique<GraphicsState>(pc98().graphics);
  std::memcpy(pc98().graphics.planes, before->planes, sizeof before->planes);
  three_stores();
  EXPECT_EQ(std::memcmp(by_span->planes, pc98().graphics.planes, sizeof by_span->planes), 0);
  EXPECT_NE(std::memcmp(before->planes, pc98().graphics.planes, sizeof before->planes), 0);
}

TEST_P(SpanStore, TellsAToolOfItsThreeStores) {
  machine_set_memory_store_observer(note);
  three_stores();
  const std::vector<Told> of_three = told;
  std::memcpy(pc98().graphics.planes, before->planes, sizeof before->planes);
  told.clear();
  span_store();
  machine_set_memory_store_observer(nullptr);
  ASSERT_EQ(of_three.size(), 3u);
  EXPECT_EQ(told, of_three);
}

// The span among runs of one word, of none, at the start of the plane window and at the end
// of the segment (which the game never reaches and the stand-in stores word by word), handed
// over together: as the poke or poke_span of each, one after the other.
TEST_P(SpanStore, RunsTogetherAsEachOnItsOwn) {
  const SpanCase& c = GetParam();
  const WordRun runs[] = {
      {static_cast<uint16_t>(c.offset - 80), 1, 0x0FF0, 0},
      {c.offset, static_cast<uint16_t>(c.count + 2), c.first, c.last},
      {static_cast<uint16_t>(c.offset + 80), 0, 0x1111, 0x2222},
      {0, 2, 0x7F00, 0x00FE},
      {static_cast<uint16_t>(c.offset + 160), 1, 0xFF00, 0xABCD},
      {0xFFFE, 3, 0x8001, 0x1234},
      {static_cast<uint16_t>(c.offset + 1), 4, 0x3C3C, 0xC3C3},
  };
  const uint16_t n = sizeof runs / sizeof runs[0];
  auto each_on_its_own = [&] {
    for (const WordRun& run : runs) {
      if (run.words == 1) poke(c.segment, run.offset, run.first);
      if (run.words > 1) {
        poke_span(c.segment, run.offset, run.first, c.fill, static_cast<uint16_t>(run.words - 2),
                  run.last);
      }
    }
  };
  machine_set_memory_store_observer(note);
  each_on_its_own();
  const std::vector<Told> told_each = told;
  auto by_each = std::make_unique<GraphicsState>(pc98().graphics);
  std::memcpy(pc98().graphics.planes, before->planes, sizeof before->planes);
  told.clear();
  poke_runs(c.segment, runs, n, c.fill);
  EXPECT_EQ(told, told_each);
  machine_set_memory_store_observer(nullptr);
  EXPECT_EQ(std::memcmp(by_each->planes, pc98().graphics.planes, sizeof by_each->planes), 0);
  std::memcpy(pc98().graphics.planes, before->planes, sizeof before->planes);
  poke_runs(c.segment, runs, n, c.fill);
  EXPECT_EQ(std::memcmp(by_each->planes, pc98().graphics.planes, sizeof by_each->planes), 0);
  EXPECT_NE(std::memcmp(before->planes, pc98().graphics.planes, sizeof before->planes), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, SpanStore, ::testing::ValuesIn(SpanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The charger's mode is decoded when the port is written: a store after a later mode write
// takes the later mode, and a store after the charger is switched off reaches one plane.
TEST_F(MachineTest, SpanStoreTakesTheModeLastWritten) {
  outp(0x7C, 0xC0);
  for (uint8_t tile : {0xFF, 0xFF, 0xFF, 0xFF}) outp(0x7E, tile);
  outp(0x7C, 0x8E);  // tile write, R G I protected; the tiles stay
  poke_span(0xA800, 0, 0x0000, 0x0000, 1, 0x0000);
  outp(0x7C, 0);
  poke_span(0xB000, 80, 0x2211, 0x4433, 1, 0x6655);
  const auto& page = pc98().graphics.planes[0];
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(page[0][i], 0xFF) << i;
    EXPECT_EQ(page[1][i], 0x00) << i;
    EXPECT_EQ(page[1][80 + i], 0x11 * (i + 1)) << i;
    EXPECT_EQ(page[0][80 + i], 0x00) << i;
  }
}

// The game's polygons: runs of every length from one word to a few blocks past a short span, at
// even and odd offsets, the last ones ending at or near the end of the plane window, with end words
// of any mask, in all four planes in read-modify-write. Each batch leaves the planes as its runs'
// word stores, word fills and word stores made one after the other; with the processor's
// widest registers and with 128-bit ones alone.
class ChargedRuns : public MachineTest, public ::testing::WithParamInterface<bool> {
 protected:
  void TearDown() override { grcg_narrow_runs = false; }
};

TEST_P(ChargedRuns, AsTheirWordStores) {
  grcg_narrow_runs = GetParam();
  uint32_t seed = 1234;
  auto next = [&seed] {
    seed = seed * 1103515245 + 12345;
    return static_cast<uint16_t>(seed >> 8);
  };
  for (auto& page : pc98().graphics.planes) {
    for (auto& plane : page) {
      for (auto& byte : plane) byte = static_cast<uint8_t>(next());
    }
  }
  outp(0xA6, 1);
  outp(0x7C, 0xC0);
  for (uint8_t tile : {0x0F, 0xF0, 0x3C, 0xC3}) outp(0x7E, tile);
  std::vector<WordRun> runs;
  for (uint16_t words = 1; words <= 44; ++words) {
    for (int i = 0; i < 40; ++i) {
      const auto offset = static_cast<uint16_t>(next() % (0x8000 - 2 * words + 1));
      runs.push_back({offset, words, next(), next()});
    }
    for (uint16_t end_gap : {0, 1, 2, 3, 8, 13, 14, 15, 16, 17}) {
      runs.push_back({static_cast<uint16_t>(0x8000 - 2 * words - end_gap), words, next(), next()});
    }
  }
  auto by_words = std::make_unique<GraphicsState>(pc98().graphics);
  auto before = std::make_unique<GraphicsState>(pc98().graphics);
  for (size_t from = 0; from < runs.size(); from += 37) {
    const auto count = static_cast<uint16_t>(std::min<size_t>(37, runs.size() - from));
    poke_runs(0xA800, runs.data() + from, count, 0xFFFF);
  }
  std::swap(pc98().graphics.planes, by_words->planes);
  for (const WordRun& run : runs) {
    if (run.words == 1) {
      poke(0xA800, run.offset, run.first);
      continue;
    }
    poke(0xA800, run.offset, run.first);
    poke_fill(0xA800, static_cast<uint16_t>(run.offset + 2), 0xFFFF,
              static_cast<uint16_t>(run.words - 2));
    poke(0xA800, static_cast<uint16_t>(run.offset + 2 * run.words - 2), run.last);
  }
  EXPECT_EQ(std::memcmp(by_words->planes, pc98().graphics.planes, sizeof by_words->planes), 0);
  EXPECT_NE(std::memcmp(before->planes, pc98().graphics.planes, sizeof before->planes), 0);
}

INSTANTIATE_TEST_SUITE_P(Registers, ChargedRuns, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "narrow" : "widest"; });

}  // namespace
