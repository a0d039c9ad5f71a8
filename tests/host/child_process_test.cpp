// The child processes that the tests and the benchmarks start: the status each way a child
// can end, the limit of a wait, and the figures a benchmark reads of a child.
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace {

struct EndCase {
  const char* name;
  std::vector<std::string> argv;
  int status;
};

TEST(ChildProcess, TheStatusIsTheExitStatusOr128PlusTheSignal) {
  const EndCase cases[] = {
      {"exits 0", {"sh", "-c", "exit 0"}, 0},
      {"exits 7", {"sh", "-c", "exit 7"}, 7},
      {"killed by itself", {"sh", "-c", "kill -KILL $$"}, 128 + SIGKILL},
      {"not to be found", {"/nonexistent/program"}, 127},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess child;
    ASSERT_TRUE(child.start(c.argv, {}, "/dev/null", "/dev/null"));
    int status = -1;
    ASSERT_TRUE(child.wait(60, status));
    EXPECT_EQ(status, c.status);
  }
}

TEST(ChildProcess, AWaitEndsAtItsLimitAndTheChildIsKilledWithItsObject) {
  pid_t pid = -1;
  {
    ChildProcess child;
    ASSERT_TRUE(child.start({"sleep", "60"}, {}, "/dev/null", "/dev/null"));
    pid = child.pid();
    int status = -1;
    EXPECT_FALSE(child.wait(0.2, status));
    EXPECT_EQ(status, -1);
    EXPECT_EQ(kill(pid, 0), 0) << "still running after the wait";
  }
  EXPECT_NE(kill(pid, 0), 0) << "ended and reaped with its object";
}

TEST(ChildProcess, TheWallTimeAndPeakMemoryOfAnEndedChild) {
  ChildProcess child;
  // dd fills a buffer of 64 MB from /dev/zero: its resident set reaches that size.
  ASSERT_TRUE(child.start({"sh", "-c", "sleep 0.3; dd if=/dev/zero of=/dev/null bs=64M count=1"},
                          {}, "/dev/null", "/dev/null"));
  int status = -1;
  ASSERT_TRUE(child.wait(60, status));
  EXPECT_EQ(status, 0);
  EXPECT_GE(child.wall_seconds(), 0.3);
  EXPECT_LT(child.wall_seconds(), 60);
  EXPECT_GE(child.peak_resident_mb(), 64);
}

TEST(ChildProcess, TheProcessorTimeOfARunningChildGrowsAndIsGoneWithIt) {
  ChildProcess child;
  ASSERT_TRUE(child.start({"sh", "-c", "while :; do :; done"}, {}, "/dev/null", "/dev/null"));
  // On a busy machine the loop may wait for a core: the time grows, sooner or later.
  double used = 0;
  while (used <= 0.05 && child.age() < 60) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    used = child.cpu_seconds();
    ASSERT_GE(used, 0);
  }
  EXPECT_GT(used, 0.05);
  EXPECT_GE(child.age(), used) << "seconds of one thread, not clock ticks";
  child.signal(SIGKILL);
  int status = -1;
  ASSERT_TRUE(child.wait(60, status));
  EXPECT_EQ(status, 128 + SIGKILL);
  EXPECT_EQ(child.cpu_seconds(), -1);
}

}  // namespace
