// What the window's events do to the machine: the host's mouse and keyboard turned into the
// PC-9801's bus mouse, key buffer and key matrix, and the few keys the host keeps for itself.
//
// Events come whenever the desktop sends them; the machine takes them in at fixed moments, as
// a recording can give them again: the mouse's counts and buttons at the next tick of the
// mouse interface's clock (where the interrupt handler latches them anyway), keys at the next
// retrace.
//
// The mouse: a click in the window captures the host's mouse (relative mode), and that click
// does not reach the game; while captured, motion goes to the bus mouse as raw counts times
// --mouse-scale, and the buttons are the mouse's buttons. Focus loss and Ctrl+F10 let the
// mouse go. With --no-grab the mouse is never captured and reaches the game as it is.
// The keyboard: the arrow keys push the mouse's counts in their direction while held, Space is
// the left button and X the right one (adapters.h: neither types its character); ESC enters
// its character and is held in the key matrix while down; other printable characters and
// Return enter the buffer; Pause and F12 are STOP, Ctrl+C is Ctrl-C. Alt+Enter and F11 switch
// full screen, PrintScreen asks for a shot, and closing the window switches the machine off.
// Gamepads (gamepad.h) steer as the arrow keys do, with the buttons, and Start is ESC.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "host/input/adapters.h"
#include "host/input/key_holds.h"
#include "host/window/gamepad.h"

struct WindowRequests {
  bool toggle_fullscreen = false;
  bool shot = false;
  bool capture = false;  // start relative mouse mode
  bool release = false;  // leave it
};

class WindowInput {
 public:
  WindowInput(bool grab, double mouse_scale, int key_rate = MouseAdapter::DEFAULT_KEY_RATE)
      : adapter_(key_rate), grab_(grab), mouse_scale_(mouse_scale) {}

  // Acts on one event; what the window itself must do is added to `requests`.
  void handle(const SDL_Event& event, WindowRequests& requests);
  // The window reports whether relative mode could be had.
  void set_captured(bool captured);
  // Every button and key the game holds is let go at the next tick and retrace (a focus loss,
  // the window's pause).
  void let_go();
  // At every tick of the mouse clock: the counts and buttons since the last tick.
  void on_mouse_tick(uint64_t j);
  // At every retrace: the keys since the last retrace.
  void on_retrace(uint64_t k);

  // A press shorter than this many retraces is stretched to it: the game samples the buttons
  // only at the mouse interrupt, and the race only once a frame, so a click that a tool sends
  // as down and up at once would otherwise be lost.
  static constexpr uint64_t MIN_PRESS_RETRACES = MouseAdapter::MIN_PRESS_RETRACES;

 private:
  void motion(int dx, int dy);
  void key(const SDL_KeyboardEvent& key, WindowRequests& requests);
  void pad_keys(const PadKeys& keys);

  MouseAdapter adapter_;
  Gamepads pads_;
  KeyHolds holds_;

  // What a key did, in order, for the next retrace.
  enum class KeyDid : uint8_t { typed, pressed, released, stop, ctrl_c };
  struct KeyAction {
    KeyDid did;
    uint8_t value;  // the character typed, or the key's matrix code
  };
  std::vector<KeyAction> keys_;

  bool grab_;
  double mouse_scale_;
  bool captured_ = false;
  uint32_t swallowed_buttons_ = 0;  // the capturing click: its release is not the game's
  double rest_x_ = 0, rest_y_ = 0;  // fractions of a count left over from scaling
};
