// The controls of a watched run (talmorix --watch), which the game never sees: the machine's
// speed against the wall, its pause and its steps a retrace at a time, the help, the start
// again and the end of watching. The window turns its keys into WatchKey and asks, at each
// retrace, whether the machine holds there; what the recording gives the machine is never
// touched, so the run comes to the same end at every speed.
#pragma once

#include <cstdint>
#include <string>

enum class WatchKey : uint8_t {
  pause,    // pause, or go on
  faster,   // twice the speed, up to the fastest
  slower,   // half the speed, down to the machine's own
  speed_1,  // the machine's own speed
  speed_2,
  speed_4,
  speed_8,
  step,     // one retrace on, then held (from a run that goes: held at the next retrace)
  restart,  // the machine from power-on again, with the same recording
  help,     // the controls shown, or taken away
  close,    // watching ends (takes the help away first, when it shows)
};

class WatchControls {
 public:
  static constexpr int FASTEST = 8;

  void press(WatchKey key);
  // The window's closing: watching ends, whatever shows.
  void close() { close_asked_ = true; }

  // At each retrace, before the machine goes on: a step asked is taken here.
  void retrace_passed();
  // Whether the machine holds now (paused with no step left, the help shown, the run over),
  // or has to stop for good (a restart or the end asked).
  bool holds() const { return over_ || help_ || (paused_ && steps_ == 0); }
  bool stops() const { return restart_asked_ || close_asked_; }

  // The run has come to its end: the last picture holds until a restart or the end.
  void run_ended() { over_ = true; }
  // A new run of the same recording begins: at the speed chosen, running.
  void restarted();

  int speed() const { return speed_; }
  bool paused() const { return paused_; }
  bool help() const { return help_; }
  bool over() const { return over_; }
  bool restart_asked() const { return restart_asked_; }
  bool close_asked() const { return close_asked_; }

  // Where the run stands: "0:42.18 / 2:51.03, retrace 2530 of 10270, 4x, paused". `total`
  // is the recording's retraces (0 when it does not say, being cut off); times are the
  // machine's, retraces over its refresh rate.
  std::string status(uint64_t retrace, uint64_t total, double refresh_hz) const;

 private:
  int speed_ = 1;
  bool paused_ = false;
  uint32_t steps_ = 0;  // retraces still to run before holding again
  bool help_ = false;
  bool over_ = false;
  bool restart_asked_ = false;
  bool close_asked_ = false;
};
