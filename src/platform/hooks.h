// The hooks by which the machine reaches its body (the host). All are called on the game's
// thread, from inside a safe point; the clock holds the one set (machine_set_hooks).
#pragma once

#include <cstdint>

class HostHooks {
 public:
  virtual ~HostHooks() = default;
  // At every vertical retrace, right after the retrace event (the moment a monitor takes its
  // picture and an input script takes its next step). k counts from 1 at power-on.
  virtual void on_retrace(uint64_t k) { (void)k; }
  // At every tick of the mouse interface's clock, right before the interface raises its
  // interrupt (and whether or not that interrupt is on): the moment a host hands over the
  // mouse counts and buttons its own devices gave since the last tick, so that the handler
  // latches them exactly as a real mouse's counter would have them. j counts from 1.
  virtual void on_mouse_tick(uint64_t j) { (void)j; }
  // Steady clock only: sleep until machine time t (seconds since power-on; on the host's
  // steady clock at machine_wall_origin() + t), pumping the host's events meanwhile. Input
  // that comes meanwhile is kept for the next tick or retrace. It may return early; the
  // machine then sleeps on.
  virtual void wait_until(double t) { (void)t; }
  // Once after each machine_ask_wait_point(): at the first moment after it where the host
  // may wait (machine_may_wait()), for a wait that a hook could not do where it was called.
  virtual void on_wait_point() {}
};
