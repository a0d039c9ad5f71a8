#include "host/web/web_input.h"

#include "platform/machine.h"

WebInput& web_input() {
  static WebInput input;
  return input;
}

void WebInput::move(int dx, int dy) {
  if (dx != 0 || dy != 0) mouse_.push_back({dx, dy, -1, false});
}

void WebInput::button(bool left, bool down) { mouse_.push_back({0, 0, int8_t(left ? 1 : 0), down}); }

void WebInput::key(WebKey what, uint8_t character) { keys_.push_back({what, character}); }

void WebInput::let_go() {
  keys_let_go_ = mouse_let_go_ = true;
  mouse_.clear();
}

void WebInput::hand_keys() {
  if (keys_let_go_) {
    keys_let_go_ = false;
    // Keys let go while the page was away would stay down for good.
    key_matrix_set(KEY_ESC, false);
    key_matrix_set(KEY_RETURN, false);
  }
  for (const KeyEvent& event : keys_) {
    switch (event.what) {
      case WebKey::character:
        key_type(event.character);
        break;
      case WebKey::esc_down:
        key_matrix_set(KEY_ESC, true);
        key_type(27);  // a held key repeats as it does on the machine
        break;
      case WebKey::esc_up:
        key_matrix_set(KEY_ESC, false);
        break;
      case WebKey::return_down:
        key_matrix_set(KEY_RETURN, true);
        key_type(13);
        break;
      case WebKey::return_up:
        key_matrix_set(KEY_RETURN, false);
        break;
      case WebKey::stop:
        key_stop();
        break;
      case WebKey::ctrl_c:
        key_ctrl_c();
        break;
    }
  }
  keys_.clear();
}

void WebInput::hand_mouse(uint64_t retrace) {
  if (mouse_let_go_) {
    mouse_let_go_ = false;
    for (int i = 0; i < 2; ++i) {
      if (presses_[i].down) mouse_button(i == 1, false);
      presses_[i] = Press{};
    }
  }
  for (int i = 0; i < 2; ++i) {
    Press& press = presses_[i];
    if (press.release_due && retrace >= press.since + MIN_PRESS_RETRACES) {
      press = Press{};
      mouse_button(i == 1, false);
    }
  }
  for (const MouseEvent& event : mouse_) {
    if (event.button < 0) {
      mouse_move(event.dx, event.dy);
      continue;
    }
    bool left = event.button == 1;
    Press& press = presses_[event.button];
    if (event.down) {
      press = Press{true, retrace, false};
      mouse_button(left, true);
    } else if (press.down && retrace < press.since + MIN_PRESS_RETRACES) {
      press.release_due = true;
    } else if (press.down) {
      press = Press{};
      mouse_button(left, false);
    }
  }
  mouse_.clear();
}
