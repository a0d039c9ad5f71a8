// What a tool that times the window (the latency benchmark) is told of the way from the
// desktop's input to the screen: when each event left SDL's queue, when each tick of the mouse
// clock handed the interface its counts, when each retrace took its picture, and when each
// picture reached the screen. Every call is made on the machine's thread, at the moment it
// names, on the host's steady clock. With no observer set, each of these places costs one
// test of a pointer.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>

class WindowTimingObserver {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~WindowTimingObserver() = default;
  // An event taken from SDL's queue, before the window acts on it.
  virtual void event_taken(const SDL_Event& event, TimePoint when) = 0;
  // Tick j of the mouse clock: the window has handed the interface the counts and buttons
  // since the last tick, and the interface's interrupt comes next.
  virtual void mouse_handed(uint64_t tick, TimePoint when) = 0;
  // Retrace k has run its hook: `picture_taken` when it drew a new picture for the screen
  // (false when the picture was the same as the last one).
  virtual void retrace_passed(uint64_t retrace, bool picture_taken, TimePoint when) = 0;
  // SDL_RenderPresent has returned with the picture taken at retrace `picture_retrace` on the
  // screen (0: the first picture, before the program started).
  virtual void presented(uint64_t picture_retrace, TimePoint when) = 0;
  // A tick's or a retrace's hook took the window system's events into SDL's queue (a hook
  // whose moment the last such take came after takes none).
  virtual void hook_pumped(TimePoint when) { (void)when; }
};

void set_window_timing_observer(WindowTimingObserver* observer);  // nullptr for none
