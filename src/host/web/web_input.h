// The page's mouse, keys, gamepads and touch, kept as the browser delivers them and handed to
// the machine from inside its hooks, where the program does not run, at the moments the
// window's input reaches it as well (window_input.h): the mouse's counts and buttons at the
// next tick of the mouse interface's clock (where the interrupt handler latches them anyway),
// keys at the next retrace. What the program sees then depends on the machine's clock, not on
// when the browser ran its event handlers, and a recording (--record) replays it exactly.
//
// Each event carries the moment the browser delivered it, and a hook hands over only what
// came before the machine's own moment on the wall (`due`: machine_wall_origin() plus the
// machine's time). The page sleeps from retrace to retrace and runs the ticks between them
// together when it wakes: an event still reaches the tick that followed it, not the first
// tick of the batch, whose counts the next tick would overwrite before the race reads them.
//
// The page's script turns the browser's events into these few (web/input.js): raw movement
// counts of the locked pointer or of a finger, the two buttons, held arrow keys, a gamepad's
// state in the standard layout, the keys the game can tell apart. The arrow keys, the pads
// and the buttons of keys and fingers go through the window's own adapter (adapters.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <variant>

#include "host/input/adapters.h"
#include "host/input/key_holds.h"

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
  using TimePoint = std::chrono::steady_clock::time_point;

  void set_key_rate(int key_rate) { adapter_.set_key_rate(key_rate); }
  // `at`: when the browser delivered the event.
  void move(int dx, int dy, TimePoint at = std::chrono::steady_clock::now());
  void button(bool left, bool down, Device device = Device::mouse,
              TimePoint at = std::chrono::steady_clock::now());
  void hold(Direction direction, bool held, TimePoint at = std::chrono::steady_clock::now());
  void pad(const PadState& state, TimePoint at = std::chrono::steady_clock::now());
  void key(WebKey what, uint8_t character = 0, TimePoint at = std::chrono::steady_clock::now());
  // The page lost the pointer or the focus: every button and key goes up, and movement not
  // yet handed over is dropped.
  void let_go(TimePoint at = std::chrono::steady_clock::now());

  // At every tick of the mouse clock: the counts and buttons of the events that came before
  // `due`.
  void on_mouse_tick(uint64_t j, TimePoint due);
  // At every retrace: the keys that came before `due`, in their order.
  void on_retrace(uint64_t k, TimePoint due);

  // A press shorter than this many retraces is stretched to it, as in the window.
  static constexpr uint64_t MIN_PRESS_RETRACES = MouseAdapter::MIN_PRESS_RETRACES;

 private:
  struct Move {
    int dx, dy;
  };
  struct Button {
    bool left, down;
    Device device;
  };
  struct Hold {
    Direction direction;
    bool held;
  };
  struct LetGo {};
  struct MouseEvent {
    TimePoint at;
    std::variant<Move, Button, Hold, PadState, LetGo> change;
  };
  struct KeyEvent {
    TimePoint at;
    WebKey what;
    uint8_t character;
  };

  // The mouse's events that came before `due` go to the adapter, which hands them over at
  // its next tick; a pad's Start becomes keys then.
  void take_mouse_events(TimePoint due);
  void queue_key(KeyEvent event);

  MouseAdapter adapter_;
  KeyHolds holds_;
  PadState pad_;                  // as the page gave it last
  std::deque<MouseEvent> mouse_;  // in the order the browser delivered them
  std::deque<KeyEvent> keys_;     // in the order of their moments
};

// The page's one input, which the page's event handlers feed.
WebInput& web_input();
