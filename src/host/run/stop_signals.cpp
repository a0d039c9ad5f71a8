// The stop signals: a handler that notes the signal, and a second signal that ends the process.
#include "host/run/stop_signals.h"

#include <csignal>

namespace {

constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t caught = 0;

void on_stop_signal(int signal_number) {
  if (caught != 0) {
    // The first one was not answered in time: the default action, which ends the process.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
    return;
  }
  caught = signal_number;
}

}  // namespace

void catch_stop_signals() {
  caught = 0;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : StopSignals) sigaddset(&action.sa_mask, signal_number);
  for (int signal_number : StopSignals) sigaction(signal_number, &action, nullptr);
}

int stop_signal_caught() { return caught; }

// MENDED M11: a write past the file-size limit killed the program by SIGXFSZ (status 153), without
// a word and with the drive's temporary left behind. With the signal ignored the write fails
// with EFBIG, which the drive takes for a full disk: the player is told, the temporary goes
// and the old file stays.
void ignore_file_size_signal() { signal(SIGXFSZ, SIG_IGN); }
