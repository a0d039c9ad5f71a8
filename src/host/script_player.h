// Plays an input script on the machine, in step with the vertical retrace: the host calls
// power_on() once before the program starts and on_retrace() from HostHooks::on_retrace.
//
// Commands take no time except `wait N`: the command after it takes effect right after the
// N-th retrace counted from the point where the one before it took effect (power-on being
// retrace 0). A click lets its button go 4 retraces after it went down and a struck key
// stays in the key matrix for 2 retraces, without holding up the commands that follow.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/script.h"

class ScriptPlayer {
 public:
  using ShotTaker = std::function<void(const std::string& name)>;

  // `power_off_when_used_up`: the headless host switches the machine off right after the
  // script's last command took effect; the window host leaves the player at the controls.
  ScriptPlayer(Script script, ShotTaker take_shot, bool power_off_when_used_up);

  void power_on();
  void on_retrace(uint64_t k);
  // Every command, the last wait included, has taken effect.
  bool used_up() const { return used_up_; }

  static constexpr uint64_t CLICK_RETRACES = 4;
  static constexpr uint64_t KEY_RETRACES = 2;

 private:
  struct Release {
    uint64_t due;       // retrace after which it happens
    bool button;        // a mouse button (else a key of the matrix)
    bool left;          // which button
    uint8_t code;       // which key
  };

  void play_from(uint64_t now);
  void act(const ScriptCommand& command, uint64_t now);
  void strike(uint8_t character, uint64_t now);
  void forget_release(bool button, bool left, uint8_t code);

  Script script_;
  ShotTaker take_shot_;
  bool power_off_when_used_up_;
  size_t next_ = 0;        // the next command to take effect
  uint64_t resume_at_ = 0; // the retrace right after which it does
  bool used_up_ = false;
  bool switched_off_ = false;
  std::vector<Release> releases_;
};
