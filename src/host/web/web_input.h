// The page's mouse, keys, gamepads and touch, kept as the browser delivers them and handed to
// the machine from inside its hooks, where the program does not run, at the moments the
// window's input reaches it as well (window_input.h): the mouse's counts and buttons at the
// next tick of the mouse interface's clock (where the interrupt handler latches them anyway),
// keys at the next retrace. What the program sees then depends on the machine's clock, not on
// when the browser ran its event handlers, and a recording (--record) replays it exactly.
//
// The page's script turns the browser's events into these few (web/input.js): raw movement
// counts of the locked pointer or of a finger, the two buttons, held arrow keys, a gamepad's
// state in the standard layout, the keys the game can tell apart. The arrow keys, the pads
// and the buttons of keys and fingers go through the window's own adapter (adapters.h).
#pragma once

#include <cstdint>
#include <vector>

#include "host/adapters.h"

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
  void set_key_rate(int key_rate) { adapter_.set_key_rate(key_rate); }
  void move(int dx, int dy);
  void button(bool left, bool down, Device device = Device::mouse);
  void hold(Direction direction, bool held);
  void pad(const PadState& state);
  void key(WebKey what, uint8_t character = 0);
  // The page lost the pointer or the focus: every button and key goes up, and movement not
  // yet handed over is dropped.
  void let_go();

  // At every tick of the mouse clock: the counts and buttons since the last tick.
  void on_mouse_tick(uint64_t j);
  // At every retrace: the keys since the last retrace, in their order.
  void on_retrace(uint64_t k);

  // A press shorter than this many retraces is stretched to it, as in the window.
  static constexpr uint64_t MIN_PRESS_RETRACES = MouseAdapter::MIN_PRESS_RETRACES;

 private:
  struct KeyEvent {
    WebKey what;
    uint8_t character;
  };

  MouseAdapter adapter_;
  PadState pad_;  // as the page gave it last
  std::vector<KeyEvent> keys_;
};

// The page's one input, which the page's event handlers feed.
WebInput& web_input();
