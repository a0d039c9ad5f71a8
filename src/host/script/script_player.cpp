// The script player: each command at its retrace, the timed releases of clicks and struck
// keys, and the moves spread over the ticks of the mouse clock.
#include "host/script/script_player.h"

#include <climits>
#include <utility>
#include <vector>

#include "host/input/key_codes.h"
#include "platform/machine.h"

ScriptPlayer::ScriptPlayer(Script script, ShotTaker take_shot, bool power_off_when_used_up)
    : script_(std::move(script)),
      take_shot_(std::move(take_shot)),
      power_off_when_used_up_(power_off_when_used_up),
      next_(script_.begin()) {}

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
    releases_.erase(releases_.begin() + static_cast<long>(i));
  }
  if (!used_up_ && k >= resume_at_) play_from(k);
}

namespace {

// Share i of `total` counts spread over n ticks: what the first i + 1 shares add up to, less
// what the first i do, so the shares differ by one at most and add up to the total exactly
// (7 over 3 ticks gives 2, 2, 3; 2 over 4 gives 0, 1, 0, 1).
int64_t share(int64_t total, uint64_t i, uint64_t n) {
  int64_t magnitude = total < 0 ? -total : total;
  const auto at = static_cast<int64_t>(i), ticks = static_cast<int64_t>(n);
  int64_t part = magnitude * (at + 1) / ticks - magnitude * at / ticks;
  return total < 0 ? -part : part;
}

// A tick's counts as the interface takes them: beyond what an int holds they are as far as it
// goes, which is far past all the interface keeps pending.
// MENDED M22: the sum was cut to an int, so 3000 moves of a million counts on one retrace came
// round to a move to the left.
int as_counts(int64_t counts) {
  if (counts > INT_MAX) return INT_MAX;
  if (counts < -INT_MAX) return -INT_MAX;
  return static_cast<int>(counts);
}

}  // namespace

void ScriptPlayer::on_mouse_tick(uint64_t) {
  int64_t dx = 0, dy = 0;
  for (Spread& spread : spreads_) {
    dx += share(spread.dx, spread.given, spread.ticks);
    dy += share(spread.dy, spread.given, spread.ticks);
    ++spread.given;
  }
  std::erase_if(spreads_, [](const Spread& spread) { return spread.given == spread.ticks; });
  if (!reports_.empty()) {
    const MouseReport& report = reports_.front();
    dx += report.dx;
    dy += report.dy;
    if (report.buttons_change) {
      forget_release(true, true, 0);
      forget_release(true, false, 0);
      mouse_button(true, report.left);
      mouse_button(false, report.right);
    }
    reports_.pop_front();
  }
  if (dx != 0 || dy != 0) mouse_move(as_counts(dx), as_counts(dy));
}

// The retraces from the command just taken to the next one that is not a wait; those up to
// the end of the script when none is left.
uint64_t ScriptPlayer::retraces_to_next_command() const {
  uint64_t retraces = 0;
  Script::Cursor ahead = next_;
  for (ScriptCommand command; ahead.next(command) && command.op == ScriptOp::wait;) {
    retraces += static_cast<uint64_t>(command.count);
  }
  return retraces;
}

void ScriptPlayer::spread(const ScriptCommand& command, uint64_t now) {
  if (command.count == 0 && command.dy == 0) return;
  uint64_t ticks = 0;
  if (uint64_t retraces = retraces_to_next_command(); retraces > 0) {
    uint64_t before = machine_mouse_ticks_before(now + retraces), done = machine_mouse_ticks();
    ticks = before > done ? before - done : 0;
  }
  // The next command takes effect before another tick: the counts are all there by then.
  if (ticks == 0) ticks = 1;
  spreads_.push_back({command.count, command.dy, ticks});
}

void ScriptPlayer::play_from(uint64_t now) {
  while (next_.next(command_)) {
    const ScriptCommand& command = command_;
    if (command.op == ScriptOp::wait) {
      if (command.count > 0) {
        resume_at_ = now + static_cast<uint64_t>(command.count);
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
      spread(command, now);
      break;
    case ScriptOp::mouse:
      reports_.insert(reports_.end(), command.reports.begin(), command.reports.end());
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
      forget_release(false, false, KEY_ESC);
      key_matrix_set(KEY_ESC, true);
      key_type(CHAR_ESC);
      break;
    case ScriptOp::free_esc:
      forget_release(false, false, KEY_ESC);
      key_matrix_set(KEY_ESC, false);
      break;
    case ScriptOp::type:
      for (char c : command.text) key_type(static_cast<uint8_t>(c));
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
