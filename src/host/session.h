// What the headless host and the window host share: the machine's configuration from the
// command line, the shot writer of the script, and the run of the program.
#pragma once

#include <string>

#include "host/monitor.h"
#include "host/options.h"
#include "host/record.h"
#include "host/script_player.h"
#include "platform/machine.h"

// virtual_time: the headless host's clock; the window runs on the steady clock. Where the
// game directory cannot be written, the files the game writes go to the score directory.
MachineConfig session_config(const HostOptions& options, bool virtual_time);

// Writes the script's shots into `directory`, each noted in the recording of the run (when
// one is made); a failure is reported on standard error and the run goes on.
ScriptPlayer::ShotTaker shot_taker(const std::string& directory, Monitor& monitor,
                                   RecordingHooks& recorder);

// machine_run with the game's arguments of the command line; its status.
int run_program(ProgramEntry entry, const HostOptions& options);
