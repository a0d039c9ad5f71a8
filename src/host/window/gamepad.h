// The window's gamepads, through SDL's GameController API: every pad plugged in (at the start
// or later) is opened, one unplugged is closed and lets go what it held. The pads' state goes
// to the mouse adapter in the standard layout (adapters.h): the left stick and the D-pad
// steer, A is the left button, B the right one, Start is ESC. Several pads act as one: the
// last one that moved speaks for them all.
#pragma once

#ifdef TALMORIX_HAVE_SDL

#include <SDL.h>

#include <map>

#include "host/input/adapters.h"

// Asks SDL for its game controllers; a host without them (no joystick support in this SDL)
// goes on without pads, and says so on standard error.
void start_gamepads();

class Gamepads {
 public:
  Gamepads() = default;
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;
  ~Gamepads();

  // Acts on a controller event; false for any other event. What Start did is in `keys`.
  bool handle(const SDL_Event& event, MouseAdapter& adapter, PadKeys& keys);
  // The focus went: what every pad holds is let go until it is pressed again.
  void let_go();

 private:
  struct Pad {
    SDL_GameController* controller;
    PadState state;
  };
  std::map<SDL_JoystickID, Pad> pads_;
  PadState last_;  // what the adapter was last given
};

#endif  // TALMORIX_HAVE_SDL
