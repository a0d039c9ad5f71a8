// Held directions, stick deflections, counts and buttons of the host's devices into the bus
// mouse's counts and buttons, tick by tick.
#include "host/input/adapters.h"

#include <algorithm>
#include <cstdlib>

#include "platform/machine.h"

namespace {

uint8_t bit_of(Device device) { return static_cast<uint8_t>(1u << static_cast<unsigned>(device)); }

void set_bit(uint8_t& bits, Device device, bool on) {
  bits = on ? static_cast<uint8_t>(bits | bit_of(device))
            : static_cast<uint8_t>(bits & ~bit_of(device));
}

}  // namespace

void MouseAdapter::move(int dx, int dy) {
  moved_x_ += dx;
  moved_y_ += dy;
}

void MouseAdapter::hold(Direction direction, Device device, bool held) {
  Axis& axis = direction == Direction::left || direction == Direction::right ? x_ : y_;
  bool positive = direction == Direction::right || direction == Direction::down;
  uint8_t& bits = positive ? axis.positive : axis.negative;
  if (held && (bits & bit_of(device)) == 0) {
    (positive ? axis.positive_struck : axis.negative_struck) = true;
  }
  set_bit(bits, device, held);
}

void MouseAdapter::deflect(int x, int y) {
  stick_x_ = std::clamp(x, -FULL_DEFLECTION, FULL_DEFLECTION);
  stick_y_ = std::clamp(y, -FULL_DEFLECTION, FULL_DEFLECTION);
}

void MouseAdapter::button(bool left, Device device, bool down) {
  Button& button = left ? left_ : right_;
  if (down && (button.held & bit_of(device)) == 0) button.pressed = true;
  set_bit(button.held, device, down);
}

void MouseAdapter::let_go() {
  for (Axis* axis : {&x_, &y_}) {
    *axis = Axis{};
  }
  for (Button* button : {&left_, &right_}) {
    button->held = 0;
    button->pressed = false;
  }
  stick_x_ = stick_y_ = stick_rest_x_ = stick_rest_y_ = 0;
  moved_x_ = moved_y_ = 0;
}

// 1 count at the first tick, then RAMP_TICKS-ths of a count more at every tick until the key
// rate, in whole numbers so that the same holds give the same counts on every host.
int MouseAdapter::axis_counts(Axis& axis) const {
  bool positive = axis.positive != 0 || axis.positive_struck;
  bool negative = axis.negative != 0 || axis.negative_struck;
  axis.positive_struck = axis.negative_struck = false;
  int sign = (positive ? 1 : 0) - (negative ? 1 : 0);
  if (sign != axis.sign) {
    axis.sign = sign;
    axis.ticks = 0;
    axis.rest = 0;
  }
  if (sign == 0) return 0;
  int rate = RAMP_TICKS + (key_rate_ - 1) * std::min(axis.ticks, RAMP_TICKS);
  ++axis.ticks;
  axis.rest += rate;
  int counts = axis.rest / RAMP_TICKS;
  axis.rest %= RAMP_TICKS;
  return sign * counts;
}

int MouseAdapter::stick_counts(int deflection, int& rest) const {
  int beyond = std::abs(deflection) - DEAD_ZONE;
  if (beyond <= 0) {
    rest = 0;
    return 0;
  }
  // A steady deflection gives its rate; turned the other way, it starts afresh.
  if ((rest < 0) != (deflection < 0)) rest = 0;
  constexpr int SPAN = FULL_DEFLECTION - DEAD_ZONE;
  rest += (deflection < 0 ? -1 : 1) * key_rate_ * beyond;
  int counts = rest / SPAN;  // towards zero: the rest keeps the sign of the deflection
  rest -= counts * SPAN;
  return counts;
}

// A press reaches the interface even when it was let go before this tick, and stays there
// for MIN_PRESS_RETRACES retraces at least.
bool MouseAdapter::button_tick(Button& button, uint64_t retraces) {
  bool down = button.held != 0 || button.pressed;
  button.pressed = false;
  if (down && !button.given) {
    button.given = true;
    button.since = retraces;
  } else if (!down && button.given && retraces >= button.since + MIN_PRESS_RETRACES) {
    button.given = false;
  }
  return button.given;
}

MouseTick MouseAdapter::tick(uint64_t retraces) {
  MouseTick tick;
  tick.dx = moved_x_ + axis_counts(x_) + stick_counts(stick_x_, stick_rest_x_);
  tick.dy = moved_y_ + axis_counts(y_) + stick_counts(stick_y_, stick_rest_y_);
  moved_x_ = moved_y_ = 0;
  tick.left = button_tick(left_, retraces);
  tick.right = button_tick(right_, retraces);
  return tick;
}

PadKeys apply_pad(const PadState& now, PadState& last, MouseAdapter& adapter) {
  adapter.deflect(now.stick_x, now.stick_y);
  adapter.hold(Direction::up, Device::pad, now.up);
  adapter.hold(Direction::down, Device::pad, now.down);
  adapter.hold(Direction::left, Device::pad, now.left);
  adapter.hold(Direction::right, Device::pad, now.right);
  adapter.button(true, Device::pad, now.a);
  adapter.button(false, Device::pad, now.b);
  PadKeys keys;
  keys.esc_down = now.start && !last.start;
  keys.esc_up = !now.start && last.start;
  last = now;
  return keys;
}

void MouseAdapter::give_tick(uint64_t retraces) {
  MouseTick given = tick(retraces);
  if (given.dx != 0 || given.dy != 0) mouse_move(given.dx, given.dy);
  if (given.left != left_given_) mouse_button(true, given.left);
  if (given.right != right_given_) mouse_button(false, given.right);
  left_given_ = given.left;
  right_given_ = given.right;
}
