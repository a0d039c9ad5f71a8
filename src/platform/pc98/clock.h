// Time on the machine and its power: the safe points at which time moves and interrupts run,
// the processor's halt, the two periodic events and the host's hooks that they call.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/config.h"
#include "platform/hooks.h"

void clock_reset(const MachineConfig& config);  // the hooks are dropped too
void machine_set_hooks(HostHooks* hooks);       // nullptr for none

// One safe point: the clock moves on (virtual time: a fixed cost), every due event happens
// (retrace, mouse tick, host input), and every deliverable interrupt runs.
void safe_point();
// The safe point of a port write: the same safe point (time moves, due events and interrupts
// happen), at which no one waits. The steady clock does not look at the wall there, and for
// as long as it runs, with everything it calls (hooks, interrupt handlers and their own safe
// points), machine_may_wait() is false. The program's waits come at its port reads, halts
// and the DOS services; a stretch of drawing runs through.
//
// Almost every one finds nothing due: that is decided by a call that cannot throw, so the
// drawing that writes ports carries no exception's bookkeeping (on the page, a trip through
// the page's script for every call) except around the rare rest.
bool port_write_passes() noexcept;  // counts the safe point; true when nothing more is to do
void port_write_stops();            // the rest: due events, interrupts, power-off
inline void port_write_safe_point() {
  if (!port_write_passes()) port_write_stops();
}
// False inside a port write's safe point: a hook called then must not wait, sleep or give
// the host's turn away, and asks for HostHooks::on_wait_point instead.
bool machine_may_wait();
// Asks for one call of HostHooks::on_wait_point: at the end of this safe point when it may
// wait, else at the end of the first one after it that may.
void machine_ask_wait_point();
// The processor's halt after a safe point: the clock jumps to the next event (on the steady
// clock, once the wall reaches it) and that event and its interrupts happen.
void clock_halt();

// Runs the clock on without a program (tests of the devices): delivers what falls due.
void machine_advance(double seconds);

// Switches the machine off: the program stops at its next safe point and machine_run returns
// MACHINE_OFF. Safe to call from a hook.
void machine_power_off();
bool machine_is_off();

double machine_now();  // seconds since power-on on the machine's clock
// The steady clock: the host's steady time at which machine time 0 falls. It moves on when
// the host fell too far behind and the machine let that time go, and once when the program
// first waits (its start-up is not held to the wall).
std::chrono::steady_clock::time_point machine_wall_origin();
uint64_t machine_retraces();                    // vertical retraces since power-on
double machine_retrace_time(uint64_t retrace);  // machine time of retrace k (k >= 1)
uint64_t machine_mouse_ticks();  // ticks of the mouse interface's clock since power-on
// How many ticks of the mouse interface's clock fall before retrace k (a tick at the very
// moment of a retrace comes after it).
uint64_t machine_mouse_ticks_before(uint64_t retrace);
uint64_t machine_safe_points();  // safe points since power-on (a measure of work)

// The blanking time after each retrace begins, while the display controllers' status shows
// the retrace bit.
bool in_vertical_retrace();
