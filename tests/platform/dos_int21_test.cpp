// INT 21h as the game calls it: direct console input and output, the date, the exit.
#include "platform/face/cpu.h"
#include "platform/face/dos.h"
#include "support/machine_fixture.h"

namespace {

// Runs one INT 21h function with every register but AH and DL zero. The same REGS serves as input
// and output, so the result holds what the call left there.
REGS call21(uint8_t ah, uint8_t dl) {
  REGS regs{};
  regs.h.ah = ah;
  regs.h.dl = dl;
  int86(0x21, &regs, &regs);
  return regs;
}

TEST_F(MachineTest, DirectInputOnEmptyBufferReturnsZeroAfterAnIdle) {
  double before = machine_now();
  REGS regs{};
  regs.h.ah = 0x06;
  regs.h.dl = 0xFF;
  // The zero flag starts clear, so finding it set afterwards shows that the call reported "no
  // character".
  regs.x.flags = 0;
  int86(0x21, &regs, &regs);
  EXPECT_EQ(regs.h.al, 0);
  EXPECT_NE(regs.x.flags & FLAG_ZERO, 0);
  // The poll slept until the first interrupt after power-on: the mouse's, 1/120 s.
  EXPECT_GE(machine_now() - before, 1.0 / 120 - 1e-6);
}

TEST_F(MachineTest, DirectInputTakesTypedCharactersInOrder) {
  // Escape and a byte above 0x7F are among the keys, to show that input comes back unchanged and
  // uninterpreted.
  const uint8_t typed[] = {'a', 27, 0xB1, ' '};
  for (uint8_t c : typed) {
    key_type(c);
  }
  for (uint8_t c : typed) {
    REGS regs{};
    regs.h.ah = 0x06;
    regs.h.dl = 0xFF;
    // The reverse of the empty case: the flag starts set, so the call itself must clear it when it
    // delivers a character.
    regs.x.flags = FLAG_ZERO;
    int86(0x21, &regs, &regs);
    EXPECT_EQ(regs.h.al, c);
    EXPECT_EQ(regs.x.flags & FLAG_ZERO, 0);
  }
  EXPECT_EQ(pc98().keyboard.count, 0);
  EXPECT_EQ(call21(0x06, 0xFF).h.al, 0);
}

TEST_F(MachineTest, CharacterOutputFunctionsWriteTheConsole) {
  // Function 06h writes DL unless it is 0xFF, which asks for input instead. Q and R fill columns 0
  // and 1; the line feed moves down one row and keeps column 2, so S lands in cell 80 + 2 = 82.
  const struct {
    uint8_t function;
    uint8_t character;
  } cases[] = {{0x02, 'Q'}, {0x06, 'R'}, {0x02, '\n'}, {0x06, 'S'}};
  for (const auto& c : cases) {
    EXPECT_EQ(call21(c.function, c.character).h.al, c.character);
  }
  EXPECT_EQ(pc98().text.cells[0], 'Q');
  EXPECT_EQ(pc98().text.cells[1], 'R');
  EXPECT_EQ(pc98().text.cells[80 + 2], 'S');  // LF alone, no CR added
}

struct DateCase {
  DosDate date;
  uint8_t weekday;  // 0 Sunday
};

class DosDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(DosDateTest, ReportsTheConfiguredDate) {
  MachineConfig config = quiet_config();
  config.date = GetParam().date;
  // The date is part of the configuration, so it takes effect through a reset. Function 2Ah and
  // dos_getdate must then agree on it; only the former gives the weekday, in AL.
  machine_reset(config);
  REGS regs = call21(0x2A, 0);
  EXPECT_EQ(regs.x.cx, GetParam().date.year);
  EXPECT_EQ(regs.h.dh, GetParam().date.month);
  EXPECT_EQ(regs.h.dl, GetParam().date.day);
  EXPECT_EQ(regs.h.al, GetParam().weekday);
  DosDate got{};
  dos_getdate(&got);
  EXPECT_EQ(got.year, GetParam().date.year);
  EXPECT_EQ(got.month, GetParam().date.month);
  EXPECT_EQ(got.day, GetParam().date.day);
}

// The dates include the first day DOS can represent, a leap day, and the first of March in a year
// without one, where a wrong leap rule would shift the weekday.
INSTANTIATE_TEST_SUITE_P(Dos, DosDateTest,
                         ::testing::Values(DateCase{{1980, 1, 1}, 2}, DateCase{{2000, 1, 1}, 6},
                                           DateCase{{2023, 3, 1}, 3}, DateCase{{2024, 2, 29}, 4},
                                           DateCase{{2099, 12, 31}, 4}));

TEST_F(MachineTest, ExitEndsTheProgramWithItsStatus) {
  const int statuses[] = {0, 1, 7, 255};
  for (int status : statuses) {
    // Being static, this can be named by a lambda that captures nothing. It is assigned separately
    // because an initialiser would run only on the first round.
    static int wanted;
    wanted = status;
    // The lambda has no return statement, so dos_exit must not come back to it.
    int got = machine_run([](int, char**) -> int { dos_exit(wanted); }, 0, nullptr);
    EXPECT_EQ(got, status);
  }
}

TEST_F(MachineTest, FunctionFourChThrowsTheProcessOut) {
  int got = machine_run(
      [](int, char**) -> int {
        REGS regs{};
        regs.h.ah = 0x4C;
        regs.h.al = 9;
        int86(0x21, &regs, &regs);
        // Differs from the 9 in AL, so the expected result can only come from the interrupt ending
        // the program.
        return 0;
      },
      0, nullptr);
  EXPECT_EQ(got, 9);
}

}  // namespace
