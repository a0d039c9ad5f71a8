// What the window's events do to the machine: the host's mouse and keyboard turned into the
// PC-9801's bus mouse, key buffer and key matrix, and the few keys the host keeps for itself.
//
// The mouse: a click in the window captures the host's mouse (relative mode), and that click
// does not reach the game; while captured, motion goes to the bus mouse as raw counts times
// --mouse-scale, and the buttons are the mouse's buttons. Focus loss and Ctrl+F10 let the
// mouse go. With --no-grab the mouse is never captured and reaches the game as it is.
// The keyboard: ESC enters 27 and is held in the key matrix while down; printable characters
// and Return enter the buffer; Pause and F12 are STOP, Ctrl+C is Ctrl-C. Alt+Enter and F11
// switch full screen, PrintScreen asks for a shot, and closing the window (or SIGINT, SIGTERM,
// which SDL turns into a quit event) switches the machine off.
#pragma once

#include <SDL.h>

struct WindowRequests {
  bool toggle_fullscreen = false;
  bool shot = false;
  bool capture = false;  // start relative mouse mode
  bool release = false;  // leave it
};

class WindowInput {
 public:
  WindowInput(bool grab, double mouse_scale) : grab_(grab), mouse_scale_(mouse_scale) {}

  // Acts on one event; what the window itself must do is added to `requests`.
  void handle(const SDL_Event& event, WindowRequests& requests);
  bool captured() const { return captured_; }
  // The window reports whether relative mode could be had.
  void set_captured(bool captured);
  // At every retrace: lets go the buttons whose short press has now been seen.
  void on_retrace(uint64_t k);

  // A press shorter than this many retraces is stretched to it: the game samples the buttons
  // only at the mouse interrupt, and a click that a tool sends as down and up at once would
  // otherwise be lost between two samples.
  static constexpr uint64_t MIN_PRESS_RETRACES = 2;

 private:
  void motion(int dx, int dy);
  void key(const SDL_KeyboardEvent& key, WindowRequests& requests);
  void button(bool left, bool down);

  struct Press {
    bool down = false;
    uint64_t since = 0;       // the retrace count when it went down
    bool release_due = false;  // it went up before MIN_PRESS_RETRACES had passed
  };
  Press presses_[2];  // right, left

  bool grab_;
  double mouse_scale_;
  bool captured_ = false;
  uint32_t swallowed_buttons_ = 0;  // the capturing click: its release is not the game's
  double rest_x_ = 0, rest_y_ = 0;  // fractions of a count left over from scaling
};
