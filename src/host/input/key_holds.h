// Keys held in the machine's key-sense matrix for at least two retraces. The game senses a
// key in the matrix at moments of its own (the race looks at ESC once a frame), so a tap that
// goes down and up within one retrace, a few milliseconds of a quick finger or a tool, would
// fall between two looks and be lost. As a short mouse press lasts two retraces, so does a
// short key press; a longer one ends when the key comes up.
#pragma once

#include <cstdint>
#include <vector>

class KeyHolds {
 public:
  static constexpr uint64_t MIN_PRESS_RETRACES = 2;

  // At retrace k: the key goes down in the matrix now. A key that is down already (it
  // repeats) or whose release still waits (struck again) stays one press.
  void press(uint8_t code, uint64_t k);
  // At retrace k: the key comes up now, or at the retrace its shortest press ends.
  void release(uint8_t code, uint64_t k);
  // At retrace k, before what came since the last one: the releases that are due.
  void on_retrace(uint64_t k);

 private:
  struct Held {
    uint8_t code;
    uint64_t since;  // the retrace of its press
    bool released;   // up, once its shortest press has passed
  };
  std::vector<Held> held_;
};
