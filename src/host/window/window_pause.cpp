// Which events end, begin or stay within the window's pause and help.
#ifdef TALMORIX_HAVE_SDL

#include "host/window/window_pause.h"

namespace {

uint32_t bit(uint8_t n) { return 1u << (n & 31); }

bool modifier(SDL_Keycode code) {
  switch (code) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK: return true;
    default: return false;
  }
}

}  // namespace

// The key is remembered by its scancode, the physical key, so its release is recognised even if
// the keycode differs by then.
void WindowPause::swallow_key(SDL_Scancode scancode) {
  swallowed_key_ = scancode;
  swallow_text_ = true;
}

// A press says the device: motion alone may be a hand brushing the mouse or a stick's drift.
void WindowPause::note_device(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      played_ = true;
      device_ = HelpDevice::mouse;
      break;
    case SDL_KEYDOWN:
      // Any key counts as play, but only the steering and button keys change the device: Return or
      // Escape leaves the help on the one used before.
      played_ = true;
      switch (event.key.keysym.sym) {
        case SDLK_LEFT:
        case SDLK_RIGHT:
        case SDLK_UP:
        case SDLK_DOWN:
        case SDLK_SPACE:
        case SDLK_x: device_ = HelpDevice::keys; break;
        default: break;
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      played_ = true;
      device_ = HelpDevice::pad;
      break;
    default: break;
  }
}

// Returns true when the event is the game's. Releases are settled first, then repeats, so only a
// fresh press reaches the switch and can change what shows.
bool WindowPause::key(const SDL_KeyboardEvent& key) {
  const SDL_Scancode scancode = key.keysym.scancode;
  const SDL_Keycode code = key.keysym.sym;
  if (key.type == SDL_KEYUP) {
    // Checked before held(): the key that ended the pause comes up when nothing shows any more,
    // and its release would otherwise pass.
    if (scancode == swallowed_key_) {
      swallowed_key_ = SDL_SCANCODE_UNKNOWN;
      return false;
    }
    // The pause and help keys are the window's alone.
    return !held() && code != PAUSE_KEY && code != HELP_KEY;
  }
  // A key still held down after ending the pause keeps repeating; these repeats stop here until
  // its release clears swallowed_key_.
  if (key.repeat != 0 && scancode == swallowed_key_) return false;
  swallow_text_ = false;  // the character of the swallowed key comes before the next key
  if (key.repeat != 0) return !held() && code != PAUSE_KEY && code != HELP_KEY;
  switch (shows_) {
    case PauseShows::nothing:
      if (code == PAUSE_KEY || code == HELP_KEY) {
        // Set here because note_device is not called for a key that stays with the window. A later
        // focus loss can then pause.
        played_ = true;
        shows_ = code == PAUSE_KEY ? PauseShows::paused : PauseShows::help;
        swallow_key(scancode);
        return false;
      }
      return true;
    case PauseShows::paused:
      if (modifier(code)) return false;
      // From the pause, F1 goes on to the help and every other key that is no modifier resumes, F9
      // included.
      shows_ = code == HELP_KEY ? PauseShows::help : PauseShows::nothing;
      swallow_key(scancode);
      return false;
    case PauseShows::help:
      if (code == HELP_KEY || code == SDLK_ESCAPE) {
        shows_ = PauseShows::nothing;
        swallow_key(scancode);
      }
      // Other keys, F9 among them, are dropped and the help stays.
      return false;
  }
  return false;
}

// An event of the player's while the machine is held, or the first of its kind after.
bool WindowPause::held_input(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (shows_ == PauseShows::nothing) return true;
      // Recorded under the help too, where a click closes nothing, so that its release is still
      // held back if the help is closed before the button comes up.
      swallowed_buttons_ |= bit(event.button.button);
      if (shows_ == PauseShows::paused) shows_ = PauseShows::nothing;
      return false;
    case SDL_MOUSEBUTTONUP:
      if ((swallowed_buttons_ & bit(event.button.button)) != 0) {
        swallowed_buttons_ &= ~bit(event.button.button);
        return false;
      }
      // A release whose press was not swallowed passes only while nothing shows.
      return !held();
    case SDL_CONTROLLERBUTTONDOWN:
      if (shows_ == PauseShows::nothing) return true;
      swallowed_pad_buttons_ |= bit(event.cbutton.button);
      if (shows_ == PauseShows::paused) shows_ = PauseShows::nothing;
      return false;
    case SDL_CONTROLLERBUTTONUP:
      if ((swallowed_pad_buttons_ & bit(event.cbutton.button)) != 0) {
        swallowed_pad_buttons_ &= ~bit(event.cbutton.button);
        return false;
      }
      return !held();
    case SDL_TEXTINPUT:
      if (swallow_text_) {
        swallow_text_ = false;
        return false;
      }
      return !held();
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_CONTROLLERAXISMOTION: return !held();
    // Events that are not the player's input, such as SDL_QUIT, go on even while the machine is
    // held, so the window can still be closed.
    default: return true;
  }
}

bool WindowPause::handle(const SDL_Event& event) {
  if (event.type == SDL_WINDOWEVENT) {
    // Only an empty state turns into the pause: a focus loss while the help shows leaves the help
    // up.
    if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && played_ &&
        shows_ == PauseShows::nothing) {
      shows_ = PauseShows::paused;
    }
    return true;  // the game's input lets go at a focus loss
  }
  // Taken before the event is acted on, because key and held_input may change shows_.
  const bool was_held = held();
  const bool to_game = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP ? key(event.key)
                                                                            : held_input(event);
  // Only input that reached the game names the device, so the click that ends a pause does not
  // switch the help to the mouse.
  if (to_game && !was_held) note_device(event);
  return to_game;
}

#endif  // TALMORIX_HAVE_SDL
