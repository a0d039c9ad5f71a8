// The page's mouse and keys, kept as the browser delivers them and handed to the machine
// from inside its hooks, where the program does not run, at the moments the window's input
// reaches it as well (window_input.h): the mouse's counts and buttons at the next tick of
// the mouse interface's clock (where the interrupt handler latches them anyway), keys at the
// next retrace. What the program sees then depends on the machine's clock, not on when the
// browser ran its event handlers, and a recording (--record) replays it exactly.
//
// The page's script turns the browser's events into these few (web/input.js): raw movement
// counts of the locked pointer, the two buttons, the keys the game can tell apart.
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
  // The page lost the pointer or the focus: every button and key goes up, and movement not
  // yet handed over is dropped.
  void let_go();

  // At every tick of the mouse clock: the counts and buttons since the last tick.
  void on_mouse_tick(uint64_t j);
  // At every retrace: the keys since the last retrace, in their order.
  void on_retrace(uint64_t k);

  // A press shorter than this many retraces is stretched to it, as in the window: the game
  // samples the buttons only at the mouse interrupt, and the race only once a frame, so a
  // click that a tool sends as down and up at once would otherwise be lost.
  static constexpr uint64_t MIN_PRESS_RETRACES = 2;

 private:
  struct Button {
    bool held = false;     // on the page's mouse now
    bool pressed = false;  // went down since the last tick
    bool given = false;    // down on the machine's interface
    uint64_t since = 0;    // the retrace count when it went down there
  };
  struct KeyEvent {
    WebKey what;
    uint8_t character;
  };

  Button buttons_[2];  // right, left
  std::vector<KeyEvent> keys_;
  int motion_x_ = 0, motion_y_ = 0;  // counts since the last tick
};

// The page's one input, which the page's event handlers feed.
WebInput& web_input();
