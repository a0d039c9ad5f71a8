// The recording of a run's input (--record FILE): what the host's input did to the machine,
// retrace by retrace, written as an input script, so that `--script FILE --headless` plays
// the same run again.
//
// The recorder stands in front of the host's own hooks and looks at the machine's input
// state before and after each of them: the host feeds its input (the script's commands, the
// window's events) only from inside a hook, where the program does not run, so what changed
// there is exactly what the host gave. A change that the program could not have seen (a
// button pressed and let go within one hook) is not there to record, and need not be.
//
// Everything the program can tell apart is kept: mouse counts, both buttons, every character
// entering the keyboard buffer in its order, and the ESC key of the key matrix (the only key
// whose matrix bit the game senses). A key that a script strikes with `key` is written as
// `key` again when its matrix bit rose with its character; other matrix keys are left out.
// A character that no script command types (BS or TAB from the window) is written as a blank
// struck, which every screen of the game treats as it treats any key other than ESC. STOP
// and Ctrl-C leave no trace in the input state and are not recorded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "host/options.h"
#include "platform/machine.h"

// The machine's input as the host's input leaves it.
struct InputState {
  int pending_x = 0, pending_y = 0;  // mouse counts not yet latched
  bool left = false, right = false;
  uint8_t buffer[16] = {};  // the keyboard's type-ahead ring
  uint8_t head = 0, count = 0;
  uint8_t matrix[16] = {};

  static InputState of_machine();
};

// The script text of a run: note() turns the change between two input states at a retrace
// into commands; finish() ends the script so that its replay lasts as long as the run did.
class InputScriptWriter {
 public:
  // `retrace` is the number of retraces since power-on; notes come in order of it.
  void note(uint64_t retrace, const InputState& before, const InputState& after);
  // `retraces`: retraces at the end of the run; `status` what the run returned.
  void finish(uint64_t retraces, int status);

  // The text written since the last take (a whole number of lines).
  std::string take();

 private:
  void command(uint64_t retrace, const std::string& line);

  std::string text_;
  uint64_t last_ = 0;  // the retrace of the last command written
};

// The hooks the machine gets while a run is recorded: the recorder in front of the host's.
class RecordingHooks : public HostHooks {
 public:
  explicit RecordingHooks(HostHooks* inner) : inner_(inner) {}
  ~RecordingHooks() override;

  // Starts the file with a heading that says how the run was made. False, with the reason,
  // when it cannot be created.
  bool open(const std::string& path, const HostOptions& options, std::string& problem);
  // Input given outside the hooks (a script's first commands, at power-on) is recorded
  // through this.
  void watch(const std::function<void()>& give_input);
  // After the run: the last wait, then the file is closed.
  void finish(int status);

  void on_retrace(uint64_t k) override;
  void wait_until(double t) override;

 private:
  void flush();

  HostHooks* inner_;
  FILE* file_ = nullptr;
  InputScriptWriter writer_;
};

// The hooks for a run: `inner` itself, or a recorder in front of it when the options ask
// for a recording. Returns false (and says why on standard error) when the recording cannot
// be made; `recorder` is then left closed.
bool hooks_for_run(const HostOptions& options, HostHooks* inner, RecordingHooks& recorder,
                   HostHooks*& hooks);
