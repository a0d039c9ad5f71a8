// The window's own pause and help, which the game never sees: a window that loses the focus
// once the player has given any input, or F9, pauses; F1 shows the controls of the device in
// use. While either shows, the machine does not run (the window holds its wait), every event
// of the player's stays with the window, and the player comes back with a click or a key
// (a modifier alone is no coming back): F1 and Escape close the help, any other key or a
// click ends the pause. Whatever ends it does not reach the game, its release and its
// repeats included, nor the character the key would type.
#pragma once

#include <SDL.h>

#include <cstdint>

enum class PauseShows : uint8_t { nothing, paused, help };
// The device the player last used for the game, whose controls the help shows.
enum class HelpDevice : uint8_t { mouse, keys, pad };

class WindowPause {
 public:
  // Decides about one event: true when it goes on to the game's input.
  bool handle(const SDL_Event& event);

  PauseShows shows() const { return shows_; }
  bool held() const { return shows_ != PauseShows::nothing; }
  HelpDevice device() const { return device_; }
  bool played() const { return played_; }

  static constexpr SDL_Keycode PAUSE_KEY = SDLK_F9;
  static constexpr SDL_Keycode HELP_KEY = SDLK_F1;

 private:
  bool key(const SDL_KeyboardEvent& key);
  bool held_input(const SDL_Event& event);
  void note_device(const SDL_Event& event);
  // The key or button that changed what shows: what follows of it is the window's.
  void swallow_key(SDL_Scancode scancode);

  PauseShows shows_ = PauseShows::nothing;
  HelpDevice device_ = HelpDevice::mouse;
  bool played_ = false;
  SDL_Scancode swallowed_key_ = SDL_SCANCODE_UNKNOWN;
  bool swallow_text_ = false;
  uint32_t swallowed_buttons_ = 0;      // the mouse's buttons, by number
  uint32_t swallowed_pad_buttons_ = 0;  // the pads' buttons, by SDL's number
};
