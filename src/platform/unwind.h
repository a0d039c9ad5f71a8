// What is thrown through the program's stack to end it, and the statuses it ends with.
#pragma once

// machine_run's status when the machine was switched off before the program ended, and when
// the default STOP or Ctrl-C handler ended it.
constexpr int MACHINE_OFF = 3;
constexpr int ENDED_BY_BREAK = 4;

// Thrown by dos_exit, and by the default STOP and Ctrl-C handlers (status ENDED_BY_BREAK).
// machine_run catches it.
struct ProcessExit {
  int status;
};
// Thrown at the next safe point once the machine is switched off.
struct PowerOff {};
