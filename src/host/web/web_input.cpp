// The page's events into the machine's mouse and keyboard, kept for the next tick or
// retrace.
#include "host/web/web_input.h"

#include "platform/machine.h"
#include "platform/pc98.h"

WebInput& web_input() {
  static WebInput input;
  return input;
}

void WebInput::move(int dx, int dy) {
  motion_x_ += dx;
  motion_y_ += dy;
}

void WebInput::button(bool left, bool down) {
  Button& button = buttons_[left ? 1 : 0];
  button.held = down;
  if (down) button.pressed = true;
}

void WebInput::key(WebKey what, uint8_t character) { keys_.push_back({what, character}); }

// Keys and buttons let go while the page was away would stay down for good.
void WebInput::let_go() {
  for (Button& button : buttons_) button.held = button.pressed = false;
  motion_x_ = motion_y_ = 0;
  keys_.push_back({WebKey::esc_up, 0});
  keys_.push_back({WebKey::return_up, 0});
}

// A press goes to the interface even when it was let go before this tick, and stays there
// for MIN_PRESS_RETRACES retraces at least.
void WebInput::on_mouse_tick(uint64_t) {
  if (motion_x_ != 0 || motion_y_ != 0) mouse_move(motion_x_, motion_y_);
  motion_x_ = motion_y_ = 0;
  for (int i = 0; i < 2; ++i) {
    Button& button = buttons_[i];
    bool down = button.held || button.pressed;
    button.pressed = false;
    if (down && !button.given) {
      button.given = true;
      button.since = machine_retraces();
      mouse_button(i == 1, true);
    } else if (!down && button.given && machine_retraces() >= button.since + MIN_PRESS_RETRACES) {
      button.given = false;
      mouse_button(i == 1, false);
    }
  }
}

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
