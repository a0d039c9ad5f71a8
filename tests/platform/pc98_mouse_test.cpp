// The bus-mouse interface: latched counts read as nibbles, the clamp with the rest kept for
// the next latch, the buttons, the 8255's control port and the interrupt rate.
#include <gtest/gtest.h>

#include "platform/face/cpu.h"
#include "support/machine_fixture.h"

namespace {

void latch() {
  outp(0x7FDD, 0x00);
  outp(0x7FDD, 0x80);
}

// Port C selects: bit 6 Y, bit 5 high nibble; the latch bit stays up while reading.
int8_t read_count(bool y) {
  uint8_t select = y ? 0xC0 : 0x80;
  outp(0x7FDD, select);
  uint8_t low = inp(0x7FD9) & 0x0F;
  outp(0x7FDD, static_cast<uint8_t>(select | 0x20));
  uint8_t high = inp(0x7FD9) & 0x0F;
  return static_cast<int8_t>(high << 4 | low);
}

struct CountCase {
  int dx, dy;
};

TEST_F(MachineTest, MouseCountsReadBackAsSignedNibblePairs) {
  const CountCase cases[] = {{0, 0}, {1, -1}, {-2, 2}, {127, -128}, {-128, 127}, {0x35, -0x5B}};
  for (const CountCase& c : cases) {
    mouse_move(c.dx, c.dy);
    latch();
    EXPECT_EQ(read_count(false), c.dx);
    EXPECT_EQ(read_count(true), c.dy);
  }
}

TEST_F(MachineTest, MouseClampsEachLatchAndKeepsTheRest) {
  mouse_move(300, -200);
  const CountCase expected[] = {{127, -128}, {127, -72}, {46, 0}, {0, 0}};
  for (const CountCase& e : expected) {
    latch();
    EXPECT_EQ(read_count(false), e.dx);
    EXPECT_EQ(read_count(true), e.dy);
  }
}

TEST_F(MachineTest, MouseLatchesOnlyOnTheRisingEdge) {
  mouse_move(5, 0);
  latch();
  mouse_move(7, 0);
  outp(0x7FDD, 0x80);  // still high: no new latch
  EXPECT_EQ(read_count(false), 5);
  outp(0x7FDF, 0x0E);  // bit reset: port C bit 7 := 0
  outp(0x7FDF, 0x0F);  // bit set: port C bit 7 := 1
  EXPECT_EQ(read_count(false), 7);
}

TEST_F(MachineTest, MouseButtonsReadActiveLow) {
  struct Case {
    bool left, right;
    uint8_t bits;  // port A bits 7 and 5
  };
  const Case cases[] = {{false, false, 0xA0}, {true, false, 0x20}, {false, true, 0x80},
                        {true, true, 0x00}};
  for (const Case& c : cases) {
    mouse_button(true, c.left);
    mouse_button(false, c.right);
    EXPECT_EQ(inp(0x7FD9) & 0xA0, c.bits) << c.left << c.right;
  }
}

TEST_F(MachineTest, MouseModeWordClearsPortCAndBitCommandsSetIt) {
  outp(0x7FDF, 0x0B);  // bit 5 := 1
  outp(0x7FDF, 0x90);
  EXPECT_EQ(inp(0x7FDD), 0x00);
  outp(0x7FDF, 0x09);
  EXPECT_EQ(inp(0x7FDD), 0x10);
  outp(0x7FDF, 0x08);
  EXPECT_EQ(inp(0x7FDD), 0x00);
}

int ticks;
void count_and_end() {
  ++ticks;
  outp(0x08, 0x20);
  outp(0x00, 0x20);
}

struct RateCase {
  uint8_t rate;
  bool interface_on;
  int per_second;
};

class MouseRate : public MachineTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(MouseRate, RaisesTheSlaveLineAtTheChosenRate) {
  ticks = 0;
  dos_setvect(0x15, count_and_end);
  outp(0x0A, inp(0x0A) & 0xDF);
  outp(0xBFDB, GetParam().rate);
  outp(0x7FDF, GetParam().interface_on ? 0x08 : 0x09);
  machine_advance(1.0 + 1.0 / 240);
  EXPECT_EQ(ticks, GetParam().per_second);
}

INSTANTIATE_TEST_SUITE_P(Rates, MouseRate,
                         ::testing::Values(RateCase{0, true, 120}, RateCase{1, true, 60},
                                           RateCase{2, true, 30}, RateCase{3, true, 15},
                                           RateCase{0, false, 0}));

}  // namespace
