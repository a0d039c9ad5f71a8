// The recording of a run's input (--record FILE): what the host's input gave the machine,
// at the moments the machine takes it in, written as an input script, so that
// `--script FILE --headless` plays the same run again.
//
// The recorder stands in front of the host's own hooks and looks at the machine's input
// state before and after each of them. A host gives its input only from inside those hooks,
// where the program does not run: the mouse's counts and buttons at each tick of the mouse
// interface's clock, just before the interface raises its interrupt, and keys at each
// retrace. What changed in a hook is exactly what the host gave, and the replay gives it at
// the same tick or the same retrace:
// - the ticks after one retrace become one `mouse` line of a report a tick, the still ticks
//   at its end left out (a mouse held still costs nothing); counts given at a retrace go with
//   the next tick's report;
// - buttons changed at a retrace become `down` and `up`;
// - every character entering the keyboard buffer, in its order, and the ESC key of the key
//   matrix (the only key whose matrix bit the game senses). A key that a script strikes with
//   `key` is written as `key` again when its matrix bit rose with its character; other matrix
//   keys are left out. A character that no script command types (BS from the window) is
//   written as a blank struck, which every screen of the game treats as it treats any key
//   other than ESC;
// - STOP and Ctrl-C as `stop` and `ctrl-c`, and the script's shots as `shot`.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/options/game_directory.h"
#include "host/options/options.h"
#include "host/script/race_watch.h"
#include "host/script/run_files.h"
#include "host/script/run_keeper.h"
#include "host/script/script.h"
#include "platform/machine.h"

// The machine's input as the host's input leaves it.
struct InputState {
  int pending_x = 0, pending_y = 0;  // mouse counts not yet latched
  bool left = false, right = false;
  uint8_t buffer[16] = {};  // the keyboard's type-ahead ring
  uint8_t head = 0, count = 0;
  uint8_t matrix[16] = {};
  uint32_t stops = 0, breaks = 0;  // STOP and Ctrl-C strokes so far

  static InputState of_machine();
};

// The script text of a run: note() turns the change between two input states at a retrace
// into commands, note_tick() the change at a tick of the mouse clock into that tick's report;
// finish() ends the script so that its replay lasts as long as the run did.
class InputScriptWriter {
 public:
  // `retrace` is the number of retraces since power-on (for a tick: those before it); notes
  // come in order of time, and a tick is noted at every tick, still or not.
  void note(uint64_t retrace, const InputState& before, const InputState& after);
  void note_tick(uint64_t retrace, const InputState& before, const InputState& after);
  void note_shot(uint64_t retrace, const std::string& name);
  // `retraces`: retraces at the end of the run; `status` what the run returned.
  void finish(uint64_t retraces, int status);

  // The text written since the last take (a whole number of lines).
  std::string take();

 private:
  void command(uint64_t retrace, const std::string& line);
  void wait_to(uint64_t retrace);
  void write_reports();

  std::string text_;
  uint64_t last_ = 0;       // the retrace of the last command written
  uint64_t interval_ = 0;   // the retrace before the ticks of reports_
  std::vector<MouseReport> reports_;  // one a tick since that retrace
  int64_t carry_x_ = 0, carry_y_ = 0;  // counts given at a retrace, for the next tick's report
};

// The hooks the machine gets while a run is recorded: the recorder in front of the host's.
// Beside the input it writes the recording's own lines (recording_heading.h): the files the
// run read, as the drive's open observer shows them, and each race as the screen shows it
// (race_watch.h), at the retrace after they came, and the run's end. With a keeper it holds
// the whole recording in memory too, and hands the keeper each race as it ends with the
// recording up to that moment, ended there (run_keeper.h).
class RecordingHooks : public HostHooks {
 public:
  explicit RecordingHooks(HostHooks* inner = nullptr) : inner_(inner) {}
  RecordingHooks(const RecordingHooks&) = delete;
  RecordingHooks& operator=(const RecordingHooks&) = delete;
  ~RecordingHooks() override;

  // Where the program's own game files lie, which a replay elsewhere has too (run_files.h):
  // by default the game directory beside the executable. Before open().
  void set_shipped_directory(const std::string& directory) { shipped_ = directory; }
  // The keeper of the run's ranked races, before open(); nullptr for none.
  void set_keeper(RunKeeper* keeper) { keeper_ = keeper; }
  bool keeps_runs() const { return keeper_ != nullptr; }
  // Starts the recording with a heading that says how the run was made: in the file at
  // `path` ("" for none: the keeper's alone). False, with the reason, when the file cannot
  // be created.
  bool open(const std::string& path, const HostOptions& options, std::string& problem);
  void set_inner(HostHooks* inner) { inner_ = inner; }
  // Input given outside the hooks (a script's first commands, at power-on) is recorded
  // through this.
  void watch(const std::function<void()>& give_input);
  // A shot the host took at this retrace.
  void note_shot(const std::string& name);
  // After the run: the last wait, then the file is closed. False, with the reason, when any
  // of the recording could not be written (a full disk): the recording is not whole.
  bool finish(int status, std::string& problem);

  void on_retrace(uint64_t k) override;
  void on_mouse_tick(uint64_t j) override;
  void wait_until(double t) override;
  void on_wait_point() override { inner_->on_wait_point(); }

 private:
  void flush();
  void write(const std::string& text);
  void write_run_lines();
  bool recording() const { return file_ != nullptr || keeper_ != nullptr; }
  // The recording so far, ended at this retrace as a run switched off there ends.
  std::string ended_here() const;

  HostHooks* inner_;
  RunKeeper* keeper_ = nullptr;
  bool opened_ = false;
  std::string kept_;  // the whole recording, for the keeper
  FILE* file_ = nullptr;
  std::string path_;
  int write_error_ = 0;  // the first failed write's errno, 0 while every one went through
  InputScriptWriter writer_;
  RaceWatch races_;
  std::unique_ptr<RunFiles> files_;
  std::string shipped_ = default_game_directory(executable_directory());
};

// The hooks for a run: `inner` itself, or `recorder` in front of it when the options ask
// for a recording or the recorder has a keeper. Returns false (and says why on standard error) when
// the recording cannot be made; `recorder` is then left closed.
bool hooks_for_run(const HostOptions& options, HostHooks* inner, RecordingHooks& recorder,
                   HostHooks*& hooks);
