// The signals that ask a run to end: SIGINT (Ctrl+C in the terminal), SIGTERM (a polite kill)
// and SIGHUP (the terminal closed). Each switches the machine off as closing the window does,
// in a window and headless alike: the run ends with status MACHINE_OFF at the machine's next
// tick or retrace, and every score file is the old one or the new one, complete, as the drive
// writes them. A second of these signals before the run has ended takes the signal's own
// course (the process ends by it), for a run that no longer reaches a tick.
#pragma once

// Installs the handlers and forgets a signal caught before.
void catch_stop_signals();
// The stop signal caught since, 0 for none. Safe to call from anywhere.
int stop_signal_caught();

// A write past the file-size limit (ulimit -f) fails with EFBIG instead of ending the process.
void ignore_file_size_signal();
