// The crash guard: handlers of the fatal signals, on a stack of their own, and an exit
// handler, which let the captured mouse go once before the process ends.
#include "host/window/crash_guard.h"

#include <signal.h>

#include <cstdlib>

namespace {

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void (*volatile guard_release)() = nullptr;
volatile sig_atomic_t released = 0;
struct sigaction previous[sizeof FatalSignals / sizeof FatalSignals[0]];
bool at_exit_registered = false;

// A stack of its own, so that a stack overflow can still be answered.
alignas(16) char alternate_stack[64 * 1024];
stack_t previous_stack;

void release_once() {
  if (released) return;
  released = 1;
  if (void (*release)() = guard_release) release();
}

void on_fatal_signal(int signal_number) {
  release_once();
  // SA_RESETHAND has put back the default action: raised again, the signal ends the
  // process as it would have without the guard once this handler returns.
  raise(signal_number);
}

}  // namespace

void install_crash_guard(void (*release)()) {
  bool standing = guard_release != nullptr;
  guard_release = release;
  released = 0;
  if (standing) return;
  if (!at_exit_registered) {
    std::atexit(release_once);
    at_exit_registered = true;
  }
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, &previous_stack);
  struct sigaction action{};
  action.sa_handler = on_fatal_signal;
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < sizeof FatalSignals / sizeof FatalSignals[0]; ++i) {
    sigaction(FatalSignals[i], &action, &previous[i]);
  }
}

void remove_crash_guard() {
  if (guard_release == nullptr) return;
  for (size_t i = 0; i < sizeof FatalSignals / sizeof FatalSignals[0]; ++i) {
    sigaction(FatalSignals[i], &previous[i], nullptr);
  }
  sigaltstack(&previous_stack, nullptr);
  guard_release = nullptr;
}
