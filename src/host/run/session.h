// The one run sequence of every host, and the body a host brings to it.
//
// A run: the machine is switched on with the configuration of the command line; the recorder
// (when --record asks for one) stands in front of the body's hooks, and the watch for the
// stop signals (stop_signals.h) in front of all of them; the script's player takes
// its shots of the body's monitor and notes each in the recording; the script's first
// commands take effect at power-on, recorded as the rest are; the body does what it does at
// the start; the program runs; the hooks are dropped and the recording ends with the run's
// status. What differs between hosts is the body: its clock, its input and its screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/options/options.h"
#include "host/picture/monitor.h"
#include "host/script/record.h"
#include "host/script/script.h"
#include "host/script/script_player.h"
#include "platform/machine.h"

// How a body keeps time, and what the end of the script is to it.
struct BodyTraits {
  bool virtual_time;  // the virtual clock (headless); false: the steady clock (a window)
  // A body whose only input is the script switches the machine off right after the script's
  // last command took effect; a body with input of its own leaves the player at the controls.
  bool power_off_when_script_used_up;
};

// A host's body: the machine's hooks during a run. At every retrace and every tick of the
// mouse clock the script's player (when there is a script) takes its step from the body's
// hook, where the body's own order of things puts it; a body without input of its own, as
// this base is, does nothing else there.
class HostBody : public HostHooks {
 public:
  explicit HostBody(BodyTraits traits) : traits_(traits) {}
  HostBody(const HostBody&) = delete;
  HostBody& operator=(const HostBody&) = delete;

  const BodyTraits& traits() const { return traits_; }
  // What the script's shots, and the body's own, are taken of.
  Monitor& monitor() { return monitor_; }
  // The script's player (nullptr without a script) and the run's recorder, for the run.
  void take_controls(ScriptPlayer* player, RecordingHooks* recorder) {
    player_ = player;
    recorder_ = recorder;
  }
  // Right before the program starts, with the machine on and the script's first commands
  // taken effect (a window shows its first picture).
  virtual void before_start() {}

  void on_retrace(uint64_t k) override {
    if (player_ != nullptr) player_->on_retrace(k);
  }
  void on_mouse_tick(uint64_t j) override {
    if (player_ != nullptr) player_->on_mouse_tick(j);
  }

 protected:
  ScriptPlayer* player() const { return player_; }
  // Where the body notes a shot of its own, so that the recording's replay takes it too.
  RecordingHooks* recorder() const { return recorder_; }

 private:
  BodyTraits traits_;
  Monitor monitor_;
  ScriptPlayer* player_ = nullptr;
  RecordingHooks* recorder_ = nullptr;
};

// What a replayed run is called in messages: the script's file, the watched recording's, or
// "the link".
std::string replayed_name(const HostOptions& options);

// Runs `entry` with the options and the script on `body`. A script that is a recording runs
// with the options it names, on a drive of its own (replay_drive.h). Returns the exit status:
// the program's own, MACHINE_OFF when the machine was switched off first, 2 when the
// recording cannot be made or a recording's game files differ from its run's (said on
// standard error; the program does not start then) or could not be written whole (said on
// standard error after the run), RUN_NOT_KEPT when the program ended with 0 and a race could
// not be kept (said on standard error when it happened).
int run_session(const HostOptions& options, std::optional<Script> script, ProgramEntry entry,
                HostBody& body);

// Where the program's own game files lie for the sessions' recordings, which name those by
// their digests and carry every other file the run reads: the page's are in its own file
// system, not beside an executable. "" (the default) for the game directory beside the
// executable.
void set_shipped_game_directory(std::string directory);

// Told of the runs kept and removed in the sessions that keep runs (--keep-runs): the page
// stores them through it.
void set_kept_runs_observer(KeptRunsObserver observer);
