/*
 * Checks the tables that build_steering_tables fills for headings 0 to 180, and sign_of at both
 * ends of the 16-bit range. The tables are rebuilt before each heading test.
 */
#include <gtest/gtest.h>

#include "race/race.h"

namespace {

class SteeringTest : public ::testing::Test {
 protected:
  void SetUp() override { build_steering_tables(); }
};

TEST_F(SteeringTest, SidewaysStepIsTruncatedAndZeroAroundTheFallLine) {
  // The cases sit on both sides of a change: 76 and 104 still step sideways, 77 and 103 no longer
  // do.
  const struct {
    int heading;
    int16_t step;
  } cases[] = {{0, -15}, {40, -10}, {76, -1}, {77, 0},  {80, 0},
               {90, 0},  {100, 0},  {103, 0}, {104, 1}, {180, 15}};
  for (const auto& c : cases) EXPECT_EQ(SteeringTables.sin_table[c.heading], c.step) << c.heading;
}

TEST_F(SteeringTest, DownhillPullIsSixteenInTheDeadZoneAndTwelveFrom36To41Degrees) {
  const struct {
    int heading;
    int16_t pull;
  } cases[] = {{0, 2},    {38, 11},  {39, 12},  {44, 12},  {45, 13},  {79, 15},  {80, 16},
               {100, 16}, {101, 15}, {135, 13}, {136, 12}, {141, 12}, {142, 11}, {180, 2}};
  for (const auto& c : cases) EXPECT_EQ(SteeringTables.cos_table[c.heading], c.pull) << c.heading;
}

TEST_F(SteeringTest, BothSidesMirrorEachOther) {
  // At h = 90 the sideways step is compared with its own negative, so it has to be 0.
  for (int h = 0; h <= 180; ++h) {
    EXPECT_EQ(SteeringTables.sin_table[h], -SteeringTables.sin_table[180 - h]) << h;
    EXPECT_EQ(SteeringTables.cos_table[h], SteeringTables.cos_table[180 - h]) << h;
  }
}

TEST(SignOf, GivesTheSign) {
  const struct { int16_t v, sign; } cases[] = {{-32768, -1}, {-1, -1}, {0, 0}, {1, 1}, {32767, 1}};
  for (const auto& c : cases) EXPECT_EQ(sign_of(c.v), c.sign) << c.v;
}

}  // namespace
