// The window's events into the machine's mouse and keyboard, kept for the next tick or
// retrace.
#ifdef TALMORIX_HAVE_SDL

#include "host/window/window_input.h"

#include <cmath>

#include "platform/face/pc98.h"
#include "platform/machine.h"

namespace {

// The mask keeps the shift below 32 for any button number: button 1 gives 2, button 3 gives 8.
uint32_t button_bit(uint8_t button) { return 1u << (button & 31); }

// The characters of the keys that are the mouse's buttons: they type nothing.
bool button_character(char c) { return c == ' ' || c == 'x' || c == 'X'; }

}  // namespace

// The remainder is dropped so that a fraction of a count from before the change does not add to
// the first motion after it.
void WindowInput::set_captured(bool captured) {
  captured_ = captured;
  rest_x_ = rest_y_ = 0;
}

// The releases are queued, not applied here, so they come after any press still waiting in keys_.
// ESC and Return are the two keys this class ever queues as pressed, so no others need a release.
void WindowInput::let_go() {
  adapter_.let_go();
  pads_.let_go();
  keys_.push_back({KeyDid::released, KEY_ESC});
  keys_.push_back({KeyDid::released, KEY_RETURN});
  swallowed_buttons_ = 0;
}

void WindowInput::on_mouse_tick(uint64_t) { adapter_.give_tick(machine_retraces()); }

// holds_ moves on to retrace k before it hears of this retrace's presses and releases. The queue
// is then replayed in the order of arrival, which keeps a press ahead of its own release when both
// came since the last retrace.
void WindowInput::on_retrace(uint64_t k) {
  holds_.on_retrace(k);
  for (const KeyAction& action : keys_) {
    switch (action.did) {
      case KeyDid::typed: key_type(action.value); break;
      case KeyDid::pressed: holds_.press(action.value, k); break;
      case KeyDid::released: holds_.release(action.value, k); break;
      case KeyDid::stop: key_stop(); break;
      case KeyDid::ctrl_c: key_ctrl_c(); break;
    }
  }
  keys_.clear();
}

// Whole counts go to the adapter and the fraction waits for the next motion, so slow movement is
// not lost: at scale 0.5, a first dx of 1 sends 0 and keeps 0.5, a second makes 1.0 and sends 1.
// Truncation is towards zero, so leftward and upward motion behave alike.
void WindowInput::motion(int dx, int dy) {
  double x = dx * mouse_scale_ + rest_x_, y = dy * mouse_scale_ + rest_y_;
  double whole_x = std::trunc(x), whole_y = std::trunc(y);
  rest_x_ = x - whole_x;
  rest_y_ = y - whole_y;
  adapter_.move(static_cast<int>(whole_x), static_cast<int>(whole_y));
}

// Down is queued before up, so a press and release reported together still end released.
void WindowInput::pad_keys(const PadKeys& keys) {
  if (keys.esc_down) {
    keys_.push_back({KeyDid::pressed, KEY_ESC});
    keys_.push_back({KeyDid::typed, CHAR_ESC});
  }
  if (keys.esc_up) keys_.push_back({KeyDid::released, KEY_ESC});
}

void WindowInput::key(const SDL_KeyboardEvent& key, WindowRequests& requests) {
  SDL_Keycode code = key.keysym.sym;
  uint16_t mods = key.keysym.mod;
  bool down = key.type == SDL_KEYDOWN;
  bool first = down && key.repeat == 0;

  // Tested ahead of the switch, where Return would otherwise be typed into the game. Repeats are
  // dropped here too, so holding the keys toggles once; the key's release is not caught and queues
  // a plain release of KEY_RETURN.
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
      if (first) keys_.push_back({KeyDid::stop, 0});
      return;
    case SDLK_c:
      if (first && (mods & KMOD_CTRL)) keys_.push_back({KeyDid::ctrl_c, 0});
      return;  // the character itself comes as text
    // Each repeat queues another press and another character.
    case SDLK_ESCAPE:
      // The key repeats as a held key does on the machine.
      keys_.push_back({down ? KeyDid::pressed : KeyDid::released, KEY_ESC});
      if (down) keys_.push_back({KeyDid::typed, CHAR_ESC});
      return;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      keys_.push_back({down ? KeyDid::pressed : KeyDid::released, KEY_RETURN});
      if (down) keys_.push_back({KeyDid::typed, CHAR_RETURN});
      return;
    case SDLK_BACKSPACE:
      if (down) keys_.push_back({KeyDid::typed, CHAR_BACKSPACE});
      return;
    case SDLK_LEFT: adapter_.hold(Direction::left, Device::keys, down); return;
    case SDLK_RIGHT: adapter_.hold(Direction::right, Device::keys, down); return;
    case SDLK_UP: adapter_.hold(Direction::up, Device::keys, down); return;
    case SDLK_DOWN: adapter_.hold(Direction::down, Device::keys, down); return;
    case SDLK_SPACE: adapter_.button(true, Device::keys, down); return;
    case SDLK_x: adapter_.button(false, Device::keys, down); return;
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
        let_go();
      }
      break;
    case SDL_MOUSEMOTION:
      if (captured_ || !grab_) motion(event.motion.xrel, event.motion.yrel);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool down = event.type == SDL_MOUSEBUTTONDOWN;
      uint8_t button = event.button.button;
      // This only asks for the capture: captured_ changes when the window calls set_captured, so
      // further clicks before that are swallowed as well.
      if (down && grab_ && !captured_) {
        requests.capture = true;
        swallowed_buttons_ |= button_bit(button);
        break;
      }
      // Matched by button, so the release of a different button still gets through to the adapter.
      if (!down && (swallowed_buttons_ & button_bit(button))) {
        swallowed_buttons_ &= ~button_bit(button);
        break;
      }
      if (button == SDL_BUTTON_LEFT) adapter_.button(true, Device::mouse, down);
      if (button == SDL_BUTTON_RIGHT) adapter_.button(false, Device::mouse, down);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key(event.key, requests);
      break;
    case SDL_TEXTINPUT:
      for (const char* c = event.text.text; *c != '\0'; ++c) {
        if (button_character(*c)) continue;
        // Bytes of a multi-byte UTF-8 character fail this test whether char is signed (negative,
        // below 0x20) or unsigned (above 0x7E), so only printable ASCII is typed.
        if (*c >= 0x20 && *c <= 0x7E) keys_.push_back({KeyDid::typed, static_cast<uint8_t>(*c)});
      }
      break;
    default: {
      // Whatever no case above takes is offered to the gamepads, which steer through the same
      // adapter; only their ESC comes back in keys, to go through the queue.
      PadKeys keys;
      if (pads_.handle(event, adapter_, keys)) pad_keys(keys);
      break;
    }
  }
}

#endif  // TALMORIX_HAVE_SDL
