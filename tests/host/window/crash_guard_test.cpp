// A crash lets the mouse go first and still ends as the crash it is.
#include "host/window/crash_guard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace {

void say_released() {
  // Runs inside a signal handler, where stdio is not allowed but write is. The size less one
  // leaves out the closing zero.
  const char text[] = "mouse released\n";
  (void)!write(2, text, sizeof text - 1);
}

// A page that may not be read: touching it is a real fault, not only a raised signal.
[[gnu::noinline]] int read_forbidden_page() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // Volatile keeps the compiler from dropping a read whose value nobody uses.
  return *static_cast<volatile int*>(page);
}

void crash_by(int signal_number) {
  install_crash_guard(say_released);
  if (signal_number == SIGSEGV) {
    read_forbidden_page();
  } else if (signal_number == SIGABRT) {
    std::abort();
  } else {
    raise(signal_number);
  }
  // Reached only if the signal did not end the process; status 0 then fails the test's
  // KilledBySignal.
  std::_Exit(0);
}

TEST(CrashGuardDeathTest, AFatalSignalReleasesTheMouseAndStillEndsTheProcess) {
  // This style starts the test program afresh for each child instead of only forking it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    // The process must die of the signal itself: a guard that released the mouse and then exited
    // normally would not match.
    EXPECT_EXIT(crash_by(signal_number), testing::KilledBySignal(signal_number), "mouse released")
        << strsignal(signal_number);
  }
}

TEST(CrashGuardDeathTest, AnExitReleasesTheMouse) {
  EXPECT_EXIT(
      {
        install_crash_guard(say_released);
        std::exit(5);
      },
      testing::ExitedWithCode(5), "mouse released");
}

// The pattern matches only empty error output, so the release must not have been called.
TEST(CrashGuardDeathTest, ARemovedGuardDoesNothing) {
  EXPECT_EXIT(
      {
        install_crash_guard(say_released);
        remove_crash_guard();
        std::exit(6);
      },
      testing::ExitedWithCode(6), "^$");
}

TEST(CrashGuard, RemovingItPutsBackTheHandlersThatWereThere) {
  struct sigaction before{}, during{}, after{};
  // With a null new action sigaction only reads the handler in place.
  sigaction(SIGBUS, nullptr, &before);
  install_crash_guard(say_released);
  sigaction(SIGBUS, nullptr, &during);
  remove_crash_guard();
  sigaction(SIGBUS, nullptr, &after);
  EXPECT_NE(during.sa_handler, before.sa_handler);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
