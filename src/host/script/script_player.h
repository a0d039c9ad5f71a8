// Plays an input script on the machine, in step with the vertical retrace: the host calls
// power_on() once before the program starts, and the player's hooks at every retrace and
// every tick of the mouse clock, from its own hooks (session.h).
//
// Commands take no time except `wait N`: the command after it takes effect right after the
// N-th retrace counted from the point where the one before it took effect (power-on being
// retrace 0). A click lets its button go 4 retraces after it went down and a struck key
// stays in the key matrix for 2 retraces, without holding up the commands that follow.
//
// The mouse moves as a hand moves it: the counts of `move` reach the interface in even shares
// at each tick of its clock until the script's next command takes effect (at the next tick
// when that command takes effect on the same retrace), so a program that reads only the
// latest report, as the race does, sees its share every frame; the shares add up exactly.
// The reports of `mouse` go to the ticks that follow, one each.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/script/script.h"
#include "platform/machine.h"

class ScriptPlayer : public HostHooks {
 public:
  using ShotTaker = std::function<void(const std::string& name)>;

  // `power_off_when_used_up`: the machine is switched off right after the script's last
  // command took effect (a host whose only input is the script); otherwise the player stays
  // at the controls beside the host's own input.
  ScriptPlayer(Script script, ShotTaker take_shot, bool power_off_when_used_up);
  // The cursor points into the player's own script.
  ScriptPlayer(const ScriptPlayer&) = delete;
  ScriptPlayer& operator=(const ScriptPlayer&) = delete;

  void power_on();
  void on_retrace(uint64_t k) override;
  void on_mouse_tick(uint64_t j) override;

  static constexpr uint64_t CLICK_RETRACES = 4;
  static constexpr uint64_t KEY_RETRACES = 2;

 private:
  struct Release {
    uint64_t due;       // retrace after which it happens
    bool button;        // a mouse button (else a key of the matrix)
    bool left;          // which button
    uint8_t code;       // which key
  };

  // The counts of one `move`, given in even shares over `ticks` ticks.
  struct Spread {
    int64_t dx, dy;
    uint64_t ticks;
    uint64_t given = 0;  // ticks that had their share
  };

  void play_from(uint64_t now);
  void spread(const ScriptCommand& command, uint64_t now);
  uint64_t retraces_to_next_command() const;
  void act(const ScriptCommand& command, uint64_t now);
  void strike(uint8_t character, uint64_t now);
  void forget_release(bool button, bool left, uint8_t code);

  Script script_;
  ShotTaker take_shot_;
  bool power_off_when_used_up_;
  Script::Cursor next_;    // at the next command to take effect
  ScriptCommand command_;  // the one taking effect
  uint64_t resume_at_ = 0; // the retrace right after which it does
  bool used_up_ = false;
  bool switched_off_ = false;
  std::vector<Release> releases_;
  std::vector<Spread> spreads_;
  std::deque<MouseReport> reports_;  // of `mouse`, for the ticks to come
};
