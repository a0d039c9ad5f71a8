// The heap: a bounded arena that fails exactly where DOS's memory would run out.
#include <cstring>
#include <vector>

#include "platform/face/dos.h"
#include "support/machine_fixture.h"

namespace {

// Sets the DOS heap to a chosen size and checks which allocations fail and which still fit.
// reset_with_kb rebuilds the machine with that many kilobytes, which also drops earlier blocks, so
// a test calls it before its first far_malloc. A block costs its size rounded up to 16 plus 16
// more, and the tests choose sizes that land exactly on the limit or just over it.
void reset_with_kb(uint32_t kb) {
  MachineConfig config = quiet_config();
  config.memory_kb = kb;
  machine_reset(config);
}

struct ArenaCase {
  const char* name;
  // For {1, 992} the costs are 32 and 1008, 1040 in all, so the second fails.
  std::vector<uint32_t> sizes;  // allocated in order from 1 KB
  int first_failure;            // index of the first that fails; -1 for none
};

class ArenaLimit : public MachineTest, public ::testing::WithParamInterface<ArenaCase> {};

// Each block takes its size rounded up to 16 and 16 more, of 1024 bytes here.
const ArenaCase ArenaCases[] = {
    {"one_block_exactly_fills", {1008}, -1},
    {"one_byte_more_fails", {1009}, 0},
    {"two_halves_then_nothing", {496, 496, 0}, 2},
    {"sizes_round_up", {1, 992}, 1},
    {"sixty_four_empty_blocks", std::vector<uint32_t>(64, 0), -1},
    {"sixty_five_empty_blocks", std::vector<uint32_t>(65, 0), 64},
    {"failure_takes_nothing", {2000, 1008}, 0},
};

TEST_P(ArenaLimit, FailsExactlyAtTheLimit) {
  reset_with_kb(1);
  const ArenaCase& c = GetParam();
  for (size_t i = 0; i < c.sizes.size(); ++i) {
    void* block = far_malloc(c.sizes[i]);
    if (static_cast<int>(i) == c.first_failure) {
      EXPECT_EQ(block, nullptr) << "block " << i;
      // After the expected failure the remaining sizes must still fit, which shows that a refused
      // request uses nothing up: 2000 fails, then 1008 takes all 1024 bytes.
      for (size_t j = i + 1; j < c.sizes.size(); ++j) {
        EXPECT_NE(far_malloc(c.sizes[j]), nullptr) << "block " << j << " after the failure";
      }
      return;
    }
    ASSERT_NE(block, nullptr) << "block " << i;
    std::memset(block, 0xA5, c.sizes[i]);  // the whole block is the program's
  }
  EXPECT_EQ(c.first_failure, -1);
}

INSTANTIATE_TEST_SUITE_P(Dos, ArenaLimit, ::testing::ValuesIn(ArenaCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MachineTest, FreedBlockCanBeTakenAgain) {
  reset_with_kb(1);
  void* first = far_malloc(496);
  void* second = far_malloc(496);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(far_malloc(0), nullptr);
  // Freeing null must give no room back, hence the same refusal again below.
  far_free(nullptr);
  ASSERT_EQ(far_malloc(0), nullptr);
  far_free(first);
  EXPECT_NE(far_malloc(496), nullptr);
  EXPECT_EQ(far_malloc(0), nullptr);
}

TEST_F(MachineTest, ResetGivesTheWholeArenaBack) {
  reset_with_kb(1);
  ASSERT_NE(far_malloc(1008), nullptr);
  reset_with_kb(1);
  EXPECT_NE(far_malloc(1008), nullptr);
}

TEST_F(MachineTest, BlockLargerThanSixtyFourKilobytes) {
  reset_with_kb(512);
  const uint32_t size = 200000;
  auto* block = static_cast<uint8_t*>(far_malloc(size));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  block[0] = 1;
  block[size - 1] = 2;
  EXPECT_EQ(far_malloc(512 * 1024 - 200016), nullptr);   // 16 bytes too many
  // Of 524288 bytes, 200016 are taken and 324272 left; this request costs 324240 + 16 and fits.
  EXPECT_NE(far_malloc(512 * 1024 - 200016 - 32), nullptr);
}

}  // namespace
