/*
 * Steps through a script's commands and turns them into mouse, key and power calls on the machine.
 * power_on starts the walk at retrace 0; play_from runs commands through act until a wait sets the
 * retrace to resume at, and on_retrace picks the walk up from there. Clicks and struck keys queue
 * their releases in one list, which on_retrace works off before it plays further commands.
 */
#include "host/script_player.h"

#include <utility>
#include <vector>

#include "host/key_codes.h"
#include "platform/machine.h"

ScriptPlayer::ScriptPlayer(Script script, ShotTaker take_shot, bool power_off_when_used_up)
    : script_(std::move(script)),
      take_shot_(std::move(take_shot)),
      power_off_when_used_up_(power_off_when_used_up) {}

void ScriptPlayer::power_on() { play_from(0); }

void ScriptPlayer::on_retrace(uint64_t k) {
  // Releases first, so that a key struck again on the retrace its last stroke ends is held.
  for (size_t i = 0; i < releases_.size();) {
    const Release& release = releases_[i];
    if (release.due > k) {
      ++i;
      continue;
    }
    if (release.button) {
      mouse_button(release.left, false);
    } else {
      key_matrix_set(release.code, false);
    }
    // The next entry slides into place i, so i stays as it is; `release` must not be used after
    // this.
    releases_.erase(releases_.begin() + long(i));
  }
  if (!used_up_ && k >= resume_at_) play_from(k);
}

void ScriptPlayer::play_from(uint64_t now) {
  while (next_ < script_.commands.size()) {
    const ScriptCommand& command = script_.commands[next_++];
    if (command.op == ScriptOp::wait) {
      if (command.count > 0) {
        // A `wait 3` reached at retrace 10 gives 13, so retraces 11 and 12 play nothing. A count
        // of zero or less lets the next command take effect at once.
        resume_at_ = now + uint64_t(command.count);
        // A wait at the very end still lets its retraces pass before the script is used up.
        return;
      }
      continue;
    }
    act(command, now);
    if (machine_is_off()) return;
  }
  used_up_ = true;
  if (power_off_when_used_up_ && !switched_off_) {
    switched_off_ = true;
    machine_power_off();
  }
}

// A later command on the same button or key overrides an earlier one's timed release: a
// `down left` after a click keeps the button down.
void ScriptPlayer::forget_release(bool button, bool left, uint8_t code) {
  std::erase_if(releases_, [&](const Release& release) {
    return release.button == button && (button ? release.left == left : release.code == code);
  });
}

void ScriptPlayer::strike(uint8_t character, uint64_t now) {
  key_type(character);
  KeyStroke stroke{};
  if (!key_stroke_for(character, stroke)) return;
  forget_release(false, false, stroke.code);
  key_matrix_set(stroke.code, true);
  releases_.push_back({now + KEY_RETRACES, false, false, stroke.code});
  if (stroke.shift) {
    // Shift is shared between strokes: with shifted keys struck at 5 and 6, the release due at 7
    // would lift it under the second one, so only the one due at 8 is kept.
    forget_release(false, false, KEY_SHIFT);
    key_matrix_set(KEY_SHIFT, true);
    releases_.push_back({now + KEY_RETRACES, false, false, KEY_SHIFT});
  }
}

void ScriptPlayer::act(const ScriptCommand& command, uint64_t now) {
  switch (command.op) {
    case ScriptOp::wait:
      break;
    case ScriptOp::move:
      mouse_move(int(command.count), int(command.dy));
      break;
    case ScriptOp::button:
      forget_release(true, command.left, 0);
      mouse_button(command.left, command.down);
      break;
    case ScriptOp::click:
      forget_release(true, command.left, 0);
      mouse_button(command.left, true);
      releases_.push_back({now + CLICK_RETRACES, true, command.left, 0});
      break;
    case ScriptOp::key:
      strike(command.character, now);
      break;
    case ScriptOp::hold_esc:
      // Nothing is queued to lift the key again, and a release still pending from an earlier
      // stroke would end the hold.
      forget_release(false, false, KEY_ESC);
      key_matrix_set(KEY_ESC, true);
      key_type(27);
      break;
    case ScriptOp::free_esc:
      forget_release(false, false, KEY_ESC);
      key_matrix_set(KEY_ESC, false);
      break;
    case ScriptOp::type:
      for (char c : command.text) key_type(uint8_t(c));
      break;
    case ScriptOp::stop:
      key_stop();
      break;
    case ScriptOp::ctrl_c:
      key_ctrl_c();
      break;
    case ScriptOp::shot:
      if (take_shot_) take_shot_(command.text);
      break;
    case ScriptOp::quit:
      switched_off_ = true;
      machine_power_off();
      break;
  }
}
