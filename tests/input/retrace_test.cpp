// The frame clock: the retrace handler's counting, the frame wait and the retrace poll.
#include "input/retrace.h"

#include <gtest/gtest.h>

#include "platform/face/cpu.h"
#include "support/game_fixture.h"

namespace {

// Checks the retrace interrupt's installation and counting, and two waits: frame_wait, which
// measures from frame_mark to RetraceCounter, and retrace_wait_start, which must work with no
// handler installed. Tests that count install the handler first, because the counter stands still
// without it. The installed flag lets TearDown undo an installation still in place, so a test that
// removes the handler itself must clear the flag.
class RetraceTest : public GameTest {
 protected:
  void TearDown() override {
    if (installed) retrace_remove();
  }
  void install() {
    retrace_install();
    installed = true;
  }
  // Work that takes `count` retraces, as a frame's drawing would.
  static void let_retraces_pass(uint16_t count) {
    // The cast wraps the target as the counter wraps: 65535 + 1 becomes 0. The handler must be
    // installed, or the loop never ends.
    const uint16_t target = static_cast<uint16_t>(RetraceCounter + count);
    while (RetraceCounter != target) cpu_idle();
  }
  bool installed = false;
};

void some_handler() {}

TEST_F(RetraceTest, InstallHooksTheVectorAndUnmasksIrq2) {
  // These starting values differ from what installation must leave, so the checks prove a change.
  // Clearing bit 2 of 0xFF gives 0xFB.
  dos_setvect(0x0A, some_handler);
  outp(0x02, 0xFF);
  RetraceCounter = 99;
  frame_mark = 42;
  install();
  EXPECT_EQ(dos_getvect(0x0A), retrace_interrupt);
  EXPECT_EQ(pc98().master.mask, 0xFB);
  EXPECT_TRUE(pc98().vsync_armed);
  EXPECT_EQ(RetraceCounter, 0);
  EXPECT_EQ(frame_mark, 0);
  EXPECT_TRUE(pc98().interrupts_enabled);

  retrace_remove();
  installed = false;
  EXPECT_EQ(dos_getvect(0x0A), some_handler);
  EXPECT_EQ(pc98().master.mask, 0xFF);
  EXPECT_TRUE(pc98().interrupts_enabled);
}

// Bit 2 is already clear in 0x3B, yet removal sets it and gives 0x3F: the earlier mask is not
// restored.
TEST_F(RetraceTest, RemoveMasksOnlyIrq2) {
  outp(0x02, 0x3B);
  install();
  EXPECT_EQ(pc98().master.mask, 0x3B);
  retrace_remove();
  installed = false;
  EXPECT_EQ(pc98().master.mask, 0x3F);
}

// The handler re-arms the sync interrupt, so the count follows every retrace.
TEST_F(RetraceTest, CounterCountsEveryRetraceWhileInstalled) {
  install();
  const uint64_t start = machine_retraces();
  machine_advance(1.0);
  const uint64_t passed = machine_retraces() - start;
  EXPECT_GE(passed, 50u);
  EXPECT_EQ(RetraceCounter, passed);
  EXPECT_EQ(pc98().master.in_service, 0) << "each interrupt ends with an end-of-interrupt";

  retrace_remove();
  installed = false;
  const uint16_t stopped = RetraceCounter;
  machine_advance(0.5);
  EXPECT_EQ(RetraceCounter, stopped);
}

TEST_F(RetraceTest, FirstWaitEndsAtTheFirstRetraceAfterInstall) {
  install();
  const uint64_t start = machine_retraces();
  EXPECT_EQ(frame_wait(1), 0);
  EXPECT_EQ(RetraceCounter, 1);
  EXPECT_EQ(machine_retraces(), start + 1);
  EXPECT_EQ(frame_mark, 1);
}

TEST_F(RetraceTest, WaitsHoldShortFramesAndReportLateOnes) {
  struct Frame {
    uint16_t work;  // retraces the frame's own work takes
    uint16_t n;
    uint16_t result;
    uint16_t length;  // retraces from the previous return to this one
  };
  // Work 3 with n 1 is late and returns 2 at once; work 1 with n 3 waits out 2 more retraces and
  // returns 0. The mark moves to the counter on each return, so lateness is not carried on: the
  // frame after the late one still lasts its full 2.
  const Frame frames[] = {
      {0, 1, 0, 1}, {1, 1, 0, 1}, {3, 1, 2, 3}, {0, 2, 0, 2}, {0, 2, 0, 2},
      {2, 2, 0, 2}, {4, 2, 2, 4}, {1, 3, 0, 3}, {0, 0, 0, 0}, {3, 0, 3, 3},
      {5, 5, 0, 5},
  };
  install();
  frame_wait(1);
  for (const Frame& f : frames) {
    const uint16_t before = RetraceCounter;
    let_retraces_pass(f.work);
    EXPECT_EQ(frame_wait(f.n), f.result) << "work " << f.work << " n " << f.n;
    EXPECT_EQ(static_cast<uint16_t>(RetraceCounter - before), f.length)
        << "work " << f.work << " n " << f.n;
    EXPECT_EQ(frame_mark, RetraceCounter);
  }
}

TEST_F(RetraceTest, WaitIsHarmlessAcrossTheCountersWrap) {
  install();
  frame_wait(1);
  // 65530 .. 3 is 9 retraces.
  frame_mark = 65530;
  RetraceCounter = 3;
  // In unsigned 16 bits 3 - 65530 is 9, so a wait for 2 is 7 late and the wait for 12 below lasts
  // 3 more.
  EXPECT_EQ(frame_wait(2), 7);
  EXPECT_EQ(frame_mark, 3);
  frame_mark = 65530;
  RetraceCounter = 3;
  const uint64_t start = machine_retraces();
  EXPECT_EQ(frame_wait(12), 0);
  EXPECT_EQ(RetraceCounter, 6);
  EXPECT_EQ(machine_retraces(), start + 3);
  // The counter itself wraps from 65535 to 0.
  RetraceCounter = 65535;
  frame_mark = 65535;
  EXPECT_EQ(frame_wait(1), 0);
  EXPECT_EQ(RetraceCounter, 0);
}

TEST_F(RetraceTest, WaitZeroReturnsAtOnce) {
  install();
  const uint64_t start = machine_retraces();
  EXPECT_EQ(frame_wait(0), 0);
  EXPECT_EQ(machine_retraces(), start);
}

TEST_F(RetraceTest, WaitStartReturnsAsARetraceBegins) {
  RetraceCounter = 17;
  frame_mark = 5;
  // The later calls start while the last retrace's status bit is still set, so the wait must let
  // that one end before it looks for the next.
  for (int call = 0; call < 3; ++call) {
    const uint64_t before = machine_retraces();
    retrace_wait_start();
    // The retrace in progress is one that began during the call, a moment ago.
    EXPECT_EQ(machine_retraces(), before + 1) << call;
    EXPECT_NE(inp(0xA0) & 0x20, 0) << call;
  }
  EXPECT_EQ(RetraceCounter, 17);
  EXPECT_EQ(frame_mark, 5);
}

}  // namespace
