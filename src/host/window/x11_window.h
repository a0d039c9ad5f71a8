// The window on the X window system, where SDL put it there: what SDL leaves to Xlib and what
// Xlib does not tell SDL.
//
// - A window destroyed by another client (`xdotool windowclose`, a window manager's kill) and
//   a lost connection (the client killed by the server, `xdotool windowkill`, the server
//   gone) end the run as closing the window does: the machine is switched off (status 3). By
//   default Xlib ends the process with status 1 at the first request that meets either.
// - Full screen is asked of the window manager, through its _NET_WM_STATE; on a bare X server
//   nobody answers, and SDL lays the picture out for a full screen that the window never
//   became. Without a window manager that makes windows full screen, the window is moved
//   and sized to cover the display itself (as SDL's own requests reach the server directly).
#pragma once

#ifdef TALMORIX_HAVE_SDL

#include <SDL.h>

class X11Window {
 public:
  // Watches `window` when it is on X; does nothing on another video driver.
  void watch(SDL_Window* window);
  bool on_x11() const { return display_ != nullptr; }

  // An event of the window system that SDL passed on (SDL_SYSWMEVENT, which watch() turns on):
  // the window's destruction switches the machine off.
  void handle(const SDL_Event& event) const;
  // The window is gone or the display with it: nothing is to be drawn, asked or freed there
  // any more.
  bool window_lost() const;
  bool display_lost() const;

  // Whether a window manager runs that makes windows full screen when asked.
  bool manager_makes_full_screen() const;

  // Sleeps until the window system has an event for SDL or `timeout_ms` have passed (or a
  // signal came); true when an event waits, in SDL's queue or on the connection. SDL's own
  // wait takes in every event at its start and end, a dozen calls into the kernel at each
  // retrace where this takes one: SDL's queue and Xlib's are looked at without a read, then
  // the connection is only waited on. Off X, SDL's own wait.
  bool wait_for_events(int timeout_ms) const;

 private:
  void* display_ = nullptr;   // Display*
  unsigned long window_ = 0;  // Window
};

#endif  // TALMORIX_HAVE_SDL
