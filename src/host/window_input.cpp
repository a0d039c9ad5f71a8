/*
 * Routes each SDL event to the machine's mouse and key calls, or to a flag in WindowRequests when
 * the window itself must act. The flags are only requests: the mouse counts as captured once the
 * caller answers through set_captured(). Button presses pass through presses_, which handle()
 * fills and on_retrace() finishes, so on_retrace() has to keep being called or a short click stays
 * held down.
 */
#ifdef TALMORIX_HAVE_SDL

#include "host/window_input.h"

#include <cmath>

#include "platform/machine.h"

namespace {

uint32_t button_bit(uint8_t button) { return 1u << (button & 31); }

}  // namespace

void WindowInput::set_captured(bool captured) {
  captured_ = captured;
  // Fractions gathered before the change must not leak into the first motion after it.
  rest_x_ = rest_y_ = 0;
}

void WindowInput::button(bool left, bool down) {
  Press& press = presses_[left ? 1 : 0];
  if (down) {
    press = Press{true, machine_retraces(), false};
    mouse_button(left, true);
    return;
  }
  // An up with no recorded down is dropped, such as one arriving after focus loss has cleared the
  // presses.
  if (!press.down) return;
  // Down at retrace 100 and up at 101: 101 < 102, so the release waits for on_retrace(102). An up
  // at 102 goes out at once.
  if (machine_retraces() < press.since + MIN_PRESS_RETRACES) {
    press.release_due = true;
    return;
  }
  press = Press{};
  mouse_button(left, false);
}

void WindowInput::on_retrace(uint64_t k) {
  for (int i = 0; i < 2; ++i) {
    Press& press = presses_[i];
    if (press.release_due && k >= press.since + MIN_PRESS_RETRACES) {
      press = Press{};
      mouse_button(i == 1, false);
    }
  }
}

void WindowInput::motion(int dx, int dy) {
  double x = dx * mouse_scale_ + rest_x_, y = dy * mouse_scale_ + rest_y_;
  // Truncation goes toward zero and the rest keeps its sign, so slow motion adds up: at scale 0.5,
  // two single counts give 0, then 1.
  double whole_x = std::trunc(x), whole_y = std::trunc(y);
  rest_x_ = x - whole_x;
  rest_y_ = y - whole_y;
  if (whole_x != 0 || whole_y != 0) mouse_move(int(whole_x), int(whole_y));
}

void WindowInput::key(const SDL_KeyboardEvent& key, WindowRequests& requests) {
  SDL_Keycode code = key.keysym.sym;
  uint16_t mods = key.keysym.mod;
  bool down = key.type == SDL_KEYDOWN;
  bool first = down && key.repeat == 0;

  // Tested ahead of the switch so that the Return case does not type 13 as well; repeats are
  // swallowed too.
  if (down && (code == SDLK_RETURN || code == SDLK_KP_ENTER) && (mods & KMOD_ALT)) {
    if (first) requests.toggle_fullscreen = true;
    return;
  }
  switch (code) {
    case SDLK_F11:
      if (first) requests.toggle_fullscreen = true;
      return;
    case SDLK_F10:
      if (first && (mods & KMOD_CTRL)) requests.release = true;
      return;
    case SDLK_PRINTSCREEN:
      if (first) requests.shot = true;
      return;
    case SDLK_PAUSE:
    case SDLK_F12:
      if (first) key_stop();
      return;
    case SDLK_c:
      if (first && (mods & KMOD_CTRL)) key_ctrl_c();
      return;  // the character itself comes as text
    case SDLK_ESCAPE:
      key_matrix_set(KEY_ESC, down);
      if (down) key_type(27);  // the key repeats as a held key does on the machine
      return;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      key_matrix_set(KEY_RETURN, down);
      if (down) key_type(13);
      return;
    case SDLK_BACKSPACE:
      if (down) key_type(8);
      return;
    default:
      return;
  }
}

void WindowInput::handle(const SDL_Event& event, WindowRequests& requests) {
  switch (event.type) {
    case SDL_QUIT:
      machine_power_off();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        if (captured_) requests.release = true;
        // Keys and buttons let go while the window was away would stay down for good.
        for (int i = 0; i < 2; ++i) {
          // A press whose release is still due also has `down` set, so it is let go here.
          if (presses_[i].down) mouse_button(i == 1, false);
          presses_[i] = Press{};
        }
        key_matrix_set(KEY_ESC, false);
        key_matrix_set(KEY_RETURN, false);
        swallowed_buttons_ = 0;
      }
      break;
    case SDL_MOUSEMOTION:
      if (captured_ || !grab_) motion(event.motion.xrel, event.motion.yrel);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool down = event.type == SDL_MOUSEBUTTONDOWN;
      uint8_t button = event.button.button;
      if (down && grab_ && !captured_) {
        requests.capture = true;
        // Remembered per button, because captured_ may have changed by the time the release comes.
        swallowed_buttons_ |= button_bit(button);
        break;
      }
      if (!down && (swallowed_buttons_ & button_bit(button))) {
        swallowed_buttons_ &= ~button_bit(button);
        break;
      }
      if (button == SDL_BUTTON_LEFT) this->button(true, down);
      if (button == SDL_BUTTON_RIGHT) this->button(false, down);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key(event.key, requests);
      break;
    case SDL_TEXTINPUT:
      for (const char* c = event.text.text; *c != '\0'; ++c) {
        // SDL's text is UTF-8; the bytes of characters beyond ASCII fall outside this range and
        // are skipped.
        if (*c >= 0x20 && *c <= 0x7E) key_type(uint8_t(*c));
      }
      break;
    default:
      break;
  }
}

#endif  // TALMORIX_HAVE_SDL
