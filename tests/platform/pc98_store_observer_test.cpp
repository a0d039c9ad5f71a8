// The memory-store observer: told of each store call once, with the span the call covers,
// whatever the address reaches and whichever path the store takes inside the stand-in,
// before the store takes effect; told nothing when none is set or after a reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/face/cpu.h"
#include "support/machine_fixture.h"

namespace {

struct Told {
  uint16_t segment, offset;
  uint32_t bytes;
  uint8_t first_byte;  // what the observer read at segment:offset

  bool operator==(const Told&) const = default;
};

std::vector<Told> told;

void note(uint16_t segment, uint16_t offset, uint32_t bytes) {
  told.push_back(Told{segment, offset, bytes, peekb(segment, offset)});
}

constexpr uint8_t Data[7] = {1, 2, 3, 4, 5, 6, 7};

struct StoreCase {
  const char* name;
  void (*store)();
  uint16_t segment, offset;
  uint32_t bytes;
  bool changes_first_byte = true;  // false where the store leaves nothing to see there
};

const StoreCase StoreCases[] = {
    {"byte_into_a_plane", [] { pokeb(0xA800, 10, 0x5A); }, 0xA800, 10, 1},
    {"byte_into_the_open_bus", [] { pokeb(0xD000, 0, 0x5A); }, 0xD000, 0, 1, false},
    {"word_into_text_vram", [] { poke(0xA000, 20, 0x1234); }, 0xA000, 20, 2},
    {"word_across_two_plane_windows", [] { poke(0xA800, 0x7FFF, 0x1234); }, 0xA800, 0x7FFF, 2},
    {"fill_of_a_plane", [] { poke_fill(0xB000, 6, 0xFFFF, 40); }, 0xB000, 6, 80},
    // Outside the planes a fill goes word by word: still one call told.
    {"fill_of_attributes", [] { poke_fill(0xA200, 0, 0x0041, 30); }, 0xA200, 0, 60},
    {"fill_of_no_words", [] { poke_fill(0xA800, 4, 0xFFFF, 0); }, 0xA800, 4, 0, false},
    {"bytes_into_a_plane", [] { poke_bytes(0xE000, 3, Data, 7); }, 0xE000, 3, 7},
    {"bytes_into_the_work_area", [] { poke_bytes(0x0000, 0x0500, Data, 4); }, 0x0000, 0x0500, 4},
};

class StoreObserver : public MachineTest, public ::testing::WithParamInterface<StoreCase> {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    told.clear();
  }
};

TEST_P(StoreObserver, IsToldOnceWithTheSpanBeforeTheStore) {
  const StoreCase& c = GetParam();
  const uint8_t before = peekb(c.segment, c.offset);
  machine_set_memory_store_observer(note);
  c.store();
  machine_set_memory_store_observer(nullptr);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], (Told{c.segment, c.offset, c.bytes, before}));
  EXPECT_EQ(peekb(c.segment, c.offset) != before, c.changes_first_byte);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreObserver, ::testing::ValuesIn(StoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

void every_store() {
  for (const StoreCase& c : StoreCases) c.store();
}

TEST_F(MachineTest, StoreObserverUnsetOrResetIsToldNothing) {
  told.clear();
  machine_set_memory_store_observer(note);
  machine_set_memory_store_observer(nullptr);
  every_store();
  EXPECT_TRUE(told.empty());

  machine_set_memory_store_observer(note);
  machine_reset(quiet_config());
  every_store();
  EXPECT_TRUE(told.empty());
}

}  // namespace
