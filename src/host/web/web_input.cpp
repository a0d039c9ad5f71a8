// The page's events into the machine's mouse and keyboard, kept for the tick or retrace that
// follows their moment.
#include "host/web/web_input.h"

#include <algorithm>

#include "platform/face/pc98.h"
#include "platform/machine.h"

WebInput& web_input() {
  static WebInput input;
  return input;
}

void WebInput::move(int dx, int dy, TimePoint at) { mouse_.push_back({at, Move{dx, dy}}); }

void WebInput::button(bool left, bool down, Device device, TimePoint at) {
  mouse_.push_back({at, Button{left, down, device}});
}

void WebInput::hold(Direction direction, bool held, TimePoint at) {
  mouse_.push_back({at, Hold{direction, held}});
}

void WebInput::pad(const PadState& state, TimePoint at) { mouse_.push_back({at, state}); }

void WebInput::key(WebKey what, uint8_t character, TimePoint at) {
  queue_key({at, what, character});
}

// Keys and buttons let go while the page was away would stay down for good.
void WebInput::let_go(TimePoint at) {
  mouse_.push_back({at, LetGo{}});
  queue_key({at, WebKey::esc_up, 0});
  queue_key({at, WebKey::return_up, 0});
}

// A pad's keys are made when its state is taken, after keys the browser delivered later may
// have been queued: each goes in at its own moment.
void WebInput::queue_key(KeyEvent event) {
  auto later = std::upper_bound(keys_.begin(), keys_.end(), event.at,
                                [](TimePoint at, const KeyEvent& e) { return at < e.at; });
  keys_.insert(later, event);
}

void WebInput::take_mouse_events(TimePoint due) {
  while (!mouse_.empty() && mouse_.front().at <= due) {
    MouseEvent event = mouse_.front();
    mouse_.pop_front();
    if (const auto* m = std::get_if<Move>(&event.change)) {
      adapter_.move(m->dx, m->dy);
    } else if (const auto* b = std::get_if<Button>(&event.change)) {
      adapter_.button(b->left, b->device, b->down);
    } else if (const auto* h = std::get_if<Hold>(&event.change)) {
      adapter_.hold(h->direction, Device::keys, h->held);
    } else if (const auto* state = std::get_if<PadState>(&event.change)) {
      PadKeys keys = apply_pad(*state, pad_, adapter_);
      if (keys.esc_down) queue_key({event.at, WebKey::esc_down, 0});
      if (keys.esc_up) queue_key({event.at, WebKey::esc_up, 0});
    } else {
      adapter_.let_go();
      pad_ = PadState{};
    }
  }
}

void WebInput::on_mouse_tick(uint64_t, TimePoint due) {
  take_mouse_events(due);
  adapter_.give_tick(machine_retraces());
}

void WebInput::on_retrace(uint64_t k, TimePoint due) {
  take_mouse_events(due);  // a pad's Start reaches this retrace; the counts wait for the tick
  holds_.on_retrace(k);
  while (!keys_.empty() && keys_.front().at <= due) {
    KeyEvent event = keys_.front();
    keys_.pop_front();
    switch (event.what) {
      case WebKey::character: key_type(event.character); break;
      case WebKey::esc_down:  // a held key repeats as it does on the machine
        holds_.press(KEY_ESC, k);
        key_type(CHAR_ESC);
        break;
      case WebKey::esc_up: holds_.release(KEY_ESC, k); break;
      case WebKey::return_down:
        holds_.press(KEY_RETURN, k);
        key_type(CHAR_RETURN);
        break;
      case WebKey::return_up: holds_.release(KEY_RETURN, k); break;
      case WebKey::stop: key_stop(); break;
      case WebKey::ctrl_c: key_ctrl_c(); break;
    }
  }
}
