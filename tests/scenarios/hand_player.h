// A player with no mouse: at every retrace it looks at the screen as a player would (which
// screen is up, where the menus' pointer stands, the obstacles ahead of the skier and the
// skier's lean) and says which of its controls it holds: the four directions and the two
// buttons. A driver turns that into key presses or a gamepad's state for the window's input
// (host/window_input.h), which the machine then takes in at its ticks and retraces.
//
// One visit: the title's START, the course of the index at `course`, the race steered round
// what lies ahead to the goal, the end cell of the name grid when the time places, the
// ranking left; back at the title, ESC ends the game.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"

// The race clock's time as the ranking takes it: "m:ss.hh".
std::string race_clock_text();

struct HandControls {
  bool left = false, right = false, up = false, down = false;
  bool primary = false, secondary = false;  // the left button, the right one
  bool esc = false;
  friend bool operator==(const HandControls&, const HandControls&) = default;
};

class HandPlayer {
 public:
  explicit HandPlayer(int course) : course_(course) {}

  // At retrace k: what the player holds from now on.
  HandControls look(uint64_t k);

  bool finished() const { return finished_; }   // the race reached its goal
  bool placed() const { return placed_; }       // and the name grid came up
  std::string time() const { return time_; }    // "m:ss.hh" as the ranking took it
  std::string fault() const { return fault_; }  // "" while the visit goes as planned

 private:
  enum class Screen { start_up, title, selection, race, grid, ranking };
  Screen screen_now() const;
  HandControls title(uint64_t k);
  HandControls selection(uint64_t k);
  HandControls race();
  HandControls grid();
  HandControls ranking(uint64_t k);
  HandControls press_after(uint64_t k, uint64_t wait);

  int course_;
  Screen screen_ = Screen::start_up;
  uint64_t opened_ = 0;        // the retrace the screen came up at
  uint64_t settled_ = 0;       // the retrace the pointer last came to rest on its target
  int pressed_ = 0;            // presses made on this screen
  int way_ = 0;                // the way round what is ahead: -1 left, 1 right, 0 straight on
  int committed_ = 0;          // frames the way is kept whatever is ahead
  int stuck_ = 0;              // frames the scene stood still
  uint32_t pictures_[2] = {};  // the scene of the last two frames
  bool raced_ = false, finished_ = false, placed_ = false;
  std::string time_, fault_;
};
