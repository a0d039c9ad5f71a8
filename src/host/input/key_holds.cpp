/*
 * Keeps a struck key down in the key-sense matrix until its shortest press is over. press() notes
 * the retrace, release() clears the key or only marks it, and on_retrace() clears the marked keys
 * that are due.
 */
#include "host/input/key_holds.h"

#include <algorithm>

#include "platform/machine.h"

void KeyHolds::press(uint8_t code, uint64_t k) {
  auto held = std::find_if(held_.begin(), held_.end(),
                           [code](const Held& h) { return h.code == code; });
  // A key that repeats, or comes down again within its shortest press, is one press.
  if (held != held_.end()) {
    // The first press's retrace is kept, so striking again does not lengthen the minimum.
    held->released = false;
  } else {
    held_.push_back({code, k, false});
  }
  key_matrix_set(code, true);
}

void KeyHolds::release(uint8_t code, uint64_t k) {
  auto held = std::find_if(held_.begin(), held_.end(),
                           [code](const Held& h) { return h.code == code; });
  if (held == held_.end() || k >= held->since + MIN_PRESS_RETRACES) {
    if (held != held_.end()) held_.erase(held);
    key_matrix_set(code, false);
    return;
  }
  // Pressed at retrace 10 and released at 11, the key is cleared by on_retrace(12).
  held->released = true;
}

void KeyHolds::on_retrace(uint64_t k) {
  std::erase_if(held_, [k](const Held& h) {
    if (!h.released || k < h.since + MIN_PRESS_RETRACES) return false;
    key_matrix_set(h.code, false);
    return true;
  });
}
