// Devices that are no mouse (keys, a gamepad's stick and D-pad, a finger) turned into the bus
// mouse's counts and buttons, the way an adapter between such a device and the mouse port
// would: the game reads only the interface's counts and buttons, and each host feeds it
// through one MouseAdapter, handed over at every tick of the mouse interface's clock.
//
// - A direction held (an arrow key, a D-pad button) gives counts in its direction at every
//   tick while it is held: 1 count at the first tick, so that a tap is the finest correction
//   (one heading step in the race, one unit of a menu's position), rising evenly over
//   RAMP_TICKS ticks to the key rate, the full turn. A direction struck and let go between
//   two ticks still gives its first tick; both directions of an axis held give nothing.
// - The stick gives counts in proportion to its deflection beyond the dead zone, up to the
//   key rate at full deflection, the fractions kept for the next tick (in whole numbers, as
//   the keys' ramp is, so that the same input gives the same counts on every host).
// - A device with counts of its own (the host's mouse, a finger dragged) adds them as they
//   are.
// - Each button is down while any of its devices holds it, and a press shorter than
//   MIN_PRESS_RETRACES is stretched to that: the game samples the buttons only at the mouse
//   interrupt, and the race only once a frame, so a click that comes as down and up at once
//   would otherwise be lost.
//
// The race reads only the latest tick's counts each frame, so the counts of a tick are the
// steps of a frame: at the default key rate a held key turns the skier by 1 step a frame at
// first and by 6 a frame after a quarter of a second, from the fall line to a full traverse
// in about half a second.
#pragma once

#include <cstdint>

enum class Direction : uint8_t { left, right, up, down };
// The devices that hold directions and buttons, each apart, so that one let go does not let
// go what another holds.
enum class Device : uint8_t { mouse, keys, pad, touch };

// What one tick gives the interface: counts, and the buttons from this tick on.
struct MouseTick {
  int dx = 0, dy = 0;
  bool left = false, right = false;
  friend bool operator==(const MouseTick&, const MouseTick&) = default;
};

class MouseAdapter {
 public:
  static constexpr int DEFAULT_KEY_RATE = 6;  // counts a tick at full turn (--key-rate)
  static constexpr int MAX_KEY_RATE = 40;
  static constexpr int RAMP_TICKS = 30;  // a quarter of a second at 120 ticks a second
  // The stick's deflection as SDL counts it, and the dead zone: a quarter of the way out.
  static constexpr int FULL_DEFLECTION = 32767;
  static constexpr int DEAD_ZONE = 8192;
  static constexpr uint64_t MIN_PRESS_RETRACES = 2;

  explicit MouseAdapter(int key_rate = DEFAULT_KEY_RATE) : key_rate_(key_rate) {}
  void set_key_rate(int key_rate) { key_rate_ = key_rate; }

  void move(int dx, int dy);
  void hold(Direction direction, Device device, bool held);
  // The stick's deflection, -FULL_DEFLECTION..FULL_DEFLECTION each way (right and down
  // positive).
  void deflect(int x, int y);
  void button(bool left, Device device, bool down);
  // Everything let go (the window lost the focus): held directions and buttons, the stick,
  // and counts not yet handed over.
  void let_go();

  // One tick of the mouse clock; `retraces` counted so far (for the shortest press).
  MouseTick tick(uint64_t retraces);
  // The same, handed to the machine's mouse interface: the counts, and a button only where
  // this adapter's own press or release changed it (a script's player may hold it too).
  void give_tick(uint64_t retraces);

 private:
  // One axis of held directions: which way it goes and for how many ticks.
  struct Axis {
    uint8_t negative = 0, positive = 0;                     // a bit a device holding it
    bool negative_struck = false, positive_struck = false;  // went down since the last tick
    int sign = 0;
    int ticks = 0;  // ticks given in that direction so far
    int rest = 0;   // fractions of a count, in RAMP_TICKS-ths
  };
  struct Button {
    uint8_t held = 0;      // a bit a device holding it
    bool pressed = false;  // went down since the last tick
    bool given = false;    // down on the interface
    uint64_t since = 0;    // the retrace count when it went down there
  };

  int axis_counts(Axis& axis) const;
  int stick_counts(int deflection, int& rest) const;
  bool button_tick(Button& button, uint64_t retraces);

  int key_rate_;
  Axis x_, y_;
  int stick_x_ = 0, stick_y_ = 0;
  int stick_rest_x_ = 0, stick_rest_y_ = 0;  // in 1 / (FULL_DEFLECTION - DEAD_ZONE) counts
  int moved_x_ = 0, moved_y_ = 0;
  Button left_, right_;
  bool left_given_ = false, right_given_ = false;  // as the last give_tick left them
};

// A gamepad as the standard layout names it, in the state it is in now.
struct PadState {
  int stick_x = 0, stick_y = 0;  // the left stick, as MouseAdapter::deflect takes it
  bool up = false, down = false, left = false, right = false;  // the D-pad
  bool a = false, b = false, start = false;
};

// What a pad's new state asks of the keyboard: Start is ESC.
struct PadKeys {
  bool esc_down = false, esc_up = false;
};

// Takes the pad's new state into the adapter (the stick and the D-pad as directions, A the
// left button, B the right one) and says what Start did since `last`, which becomes `now`.
PadKeys apply_pad(const PadState& now, PadState& last, MouseAdapter& adapter);
