// The page's events into the machine's mouse and keyboard, kept for the next tick or
// retrace.
#include "host/web/web_input.h"

#include "platform/machine.h"
#include "platform/pc98.h"

WebInput& web_input() {
  static WebInput input;
  return input;
}

void WebInput::move(int dx, int dy) { adapter_.move(dx, dy); }

void WebInput::button(bool left, bool down, Device device) { adapter_.button(left, device, down); }

void WebInput::hold(Direction direction, bool held) {
  adapter_.hold(direction, Device::keys, held);
}

void WebInput::pad(const PadState& state) {
  PadKeys keys = apply_pad(state, pad_, adapter_);
  if (keys.esc_down) keys_.push_back({WebKey::esc_down, 0});
  if (keys.esc_up) keys_.push_back({WebKey::esc_up, 0});
}

void WebInput::key(WebKey what, uint8_t character) { keys_.push_back({what, character}); }

// Keys and buttons let go while the page was away would stay down for good.
void WebInput::let_go() {
  adapter_.let_go();
  pad_ = PadState{};
  keys_.push_back({WebKey::esc_up, 0});
  keys_.push_back({WebKey::return_up, 0});
}

void WebInput::on_mouse_tick(uint64_t) { adapter_.give_tick(machine_retraces()); }

void WebInput::on_retrace(uint64_t) {
  for (const KeyEvent& event : keys_) {
    switch (event.what) {
      case WebKey::character: key_type(event.character); break;
      case WebKey::esc_down:  // a held key repeats as it does on the machine
        key_matrix_set(KEY_ESC, true);
        key_type(CHAR_ESC);
        break;
      case WebKey::esc_up: key_matrix_set(KEY_ESC, false); break;
      case WebKey::return_down:
        key_matrix_set(KEY_RETURN, true);
        key_type(CHAR_RETURN);
        break;
      case WebKey::return_up: key_matrix_set(KEY_RETURN, false); break;
      case WebKey::stop: key_stop(); break;
      case WebKey::ctrl_c: key_ctrl_c(); break;
    }
  }
  keys_.clear();
}
