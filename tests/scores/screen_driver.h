// Drives one screen of the game on the stand-in: the screen runs as the DOS program with the
// mouse and the retrace clock installed, and the test's input is fed at vertical retraces
// through the host's hooks, as a person at the machine would give it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "input/mouse.h"
#include "input/retrace.h"
#include "platform/machine.h"

class ScreenDriver : public HostHooks {
 public:
  // The actions are counted in retraces from the first retrace at which ready() holds, the
  // moment the screen has taken its input set-up (by default, at once).
  std::function<bool()> ready = [] { return true; };
  // A screen still running after this many retraces is hung: the machine is switched off.
  uint64_t limit = 20000;

  void at(uint64_t retrace, std::function<void()> action) {
    actions.emplace(retrace, std::move(action));
  }
  // Pointer helpers: the screens put the mouse at (0, 0); these move it by whole counts.
  void move(uint64_t retrace, int dx, int dy) {
    at(retrace, [dx, dy] { mouse_move(dx, dy); });
  }
  void press(uint64_t retrace, bool left, uint64_t frames = 4) {
    at(retrace, [left] { mouse_button(left, true); });
    at(retrace + frames, [left] { mouse_button(left, false); });
  }
  void hold(uint64_t retrace, bool left) {
    at(retrace, [left] { mouse_button(left, true); });
  }
  void key(uint64_t retrace, uint8_t character) {
    at(retrace, [character] { key_type(character); });
  }

  void on_retrace(uint64_t k) override {
    if (k > limit) {
      machine_power_off();
      return;
    }
    if (!armed) {
      if (!ready()) {
        return;
      }
      armed = true;
      start = k;
    }
    const uint64_t now = k - start;
    while (!actions.empty() && actions.begin()->first <= now) {
      auto action = std::move(actions.begin()->second);
      actions.erase(actions.begin());
      action();
    }
  }

  bool armed = false;
  uint64_t start = 0;

 private:
  std::multimap<uint64_t, std::function<void()>> actions;
};

inline std::function<void()>& screen_body() {
  static std::function<void()> body;
  return body;
}

inline int screen_program(int, char**) {
  mouse_install(0, 0, -40, 0, 40, 0);
  retrace_install();
  screen_body()();
  retrace_remove();
  mouse_remove();
  return 0;
}

// Runs body as the program on the machine that the test has reset; the exit status is
// MACHINE_OFF when the driver had to switch a hung screen off.
inline int run_screen(ScreenDriver& driver, std::function<void()> body) {
  screen_body() = std::move(body);
  machine_set_hooks(&driver);
  const int status = machine_run(screen_program, 0, nullptr);
  machine_set_hooks(nullptr);
  return status;
}

// What the text screen shows: the characters of the program's double-width glyphs from
// (column, row) on, one per two cells; '?' for a cell that holds no such glyph.
inline std::string text_at(int column, int row, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) {
    const uint16_t word = pc98().text.cells[row * 80 + column + 2 * i];
    const uint8_t low = word & 0xFF;
    const uint8_t high = word >> 8;
    if (low == 0x56) {
      text += static_cast<char>(high);
    } else if (low == 0x57) {
      text += static_cast<char>(0x80 + high);
    } else {
      text += '?';
    }
  }
  return text;
}

inline uint8_t attribute_at(int column, int row) {
  return pc98().text.attributes[row * 80 + column] & 0xFF;
}

// A press that falls between a screen's flush and its first look at the buttons: the first
// interrupt of the mouse or of the retrace clock after when() holds finds the left button
// down, as if it had gone down at that very interrupt. A menu's flush ends only through an
// interrupt (its key poll idles until one comes), so this is the press a player makes right
// as the flush ends.
struct EarlyPress {
  std::function<bool()> when;
  bool done = false;
};
inline EarlyPress& early_press() {
  static EarlyPress state;
  return state;
}
inline void early_press_check() {
  EarlyPress& state = early_press();
  if (!state.done && state.when && state.when()) {
    state.done = true;
    mouse_button(true, true);
    MouseState.left = 0xFF;
  }
}
inline void early_mouse_interrupt() {
  mouse_interrupt();
  early_press_check();
}
inline void early_retrace_interrupt() {
  retrace_interrupt();
  early_press_check();
}
// Called in a screen's body, after the mouse and the clock are installed.
inline void install_early_press(std::function<bool()> when) {
  early_press() = EarlyPress{std::move(when), false};
  dos_setvect(0x15, early_mouse_interrupt);
  dos_setvect(0x0A, early_retrace_interrupt);
}

// The colour of pixel (x, y) of graphics page 0, from its four planes.
inline int pixel_colour(int x, int y) {
  const int offset = y * 80 + x / 8;
  const int bit = 7 - x % 8;
  int colour = 0;
  for (int plane = 0; plane < 4; ++plane) {
    colour |= ((pc98().graphics.planes[0][plane][offset] >> bit) & 1) << plane;
  }
  return colour;
}
