// A crash of the program must not leave the host's mouse captured: while the window holds the
// mouse, a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) or a plain exit first lets
// it go. The signal then takes its usual course (the same status, a core dump where the host
// makes one), so a crash still looks like a crash to the shell and to a debugger.
#pragma once

// `release` runs at most once, from a signal handler or at exit, so it does as little as it
// can. The guard stands until remove_crash_guard(); installing again replaces `release`.
void install_crash_guard(void (*release)());
void remove_crash_guard();
