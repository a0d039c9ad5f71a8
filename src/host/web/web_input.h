// The page's mouse and keys, queued as the browser delivers them and handed to the machine
// from inside the hooks, where the program does not run.
//
// The page's script turns the browser's events into these few (web/input.js): raw movement
// counts of the locked pointer, the two buttons, the keys the game can tell apart. They wait
// in the queue until the machine's hook takes them: the keys at the vertical retrace, the
// mouse at the mouse interrupt's tick where the host has one (until then at the retrace as
// well), so that what the program sees depends on the machine's clock, not on when the
// browser ran its event handlers.
#pragma once

#include <cstdint>
#include <vector>

enum class WebKey : uint8_t {
  character,  // a printable character or BS enters the keyboard buffer
  esc_down,   // ESC: 27 typed and the key held in the matrix
  esc_up,
  return_down,  // Return: 13 typed and the key held
  return_up,
  stop,    // the STOP key
  ctrl_c,  // Ctrl-C
};

class WebInput {
 public:
  void move(int dx, int dy);
  void button(bool left, bool down);
  void key(WebKey what, uint8_t character = 0);
  // The page lost the pointer or the focus: every button and key goes up.
  void let_go();

  // The queued keys, in their order, to the keyboard.
  void hand_keys();
  // The queued movement and buttons to the bus mouse; `retrace` is the machine's count of
  // retraces, by which a short press is held long enough for the mouse interrupt to see it.
  void hand_mouse(uint64_t retrace);

  // A press shorter than this many retraces is stretched to it, as in the window: a click
  // that a tool sends as down and up at once would otherwise fall between two samples.
  static constexpr uint64_t MIN_PRESS_RETRACES = 2;

 private:
  struct MouseEvent {
    int dx, dy;     // movement, or
    int8_t button;  // -1 for none, 0 right, 1 left
    bool down;
  };
  struct KeyEvent {
    WebKey what;
    uint8_t character;
  };
  struct Press {
    bool down = false;
    uint64_t since = 0;        // the retrace count when it went down
    bool release_due = false;  // it went up before MIN_PRESS_RETRACES had passed
  };

  std::vector<MouseEvent> mouse_;
  std::vector<KeyEvent> keys_;
  Press presses_[2];  // right, left
  bool keys_let_go_ = false;
  bool mouse_let_go_ = false;
};

// The page's one input queue, which the page's event handlers feed.
WebInput& web_input();
