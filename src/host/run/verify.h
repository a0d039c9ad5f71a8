// `talmorix --verify FILE...`: each recording replayed headless, as fast as the machine goes,
// on a drive of its own (replay_drive.h), and each race of it held against what the recording
// claims. One child process a recording (the machine is one object a process), as many at
// once as the process may use cores; their lines come out in the order of the files.
//
// A line a race: "FILE race N: COURSE TITLE TIME PLACE NAME DATE verified", or with "not
// verified" and why: a damaged recording, a game file that differs from the run's, a run
// that was cut off or a race that was aborted, a replay that ended otherwise than the run,
// a claim the replay does not bear out.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/options/options.h"
#include "platform/machine.h"

// 0 when every race of every recording is verified, else 1.
int verify_recordings(const std::vector<std::string>& files, const HostOptions& options,
                      ProgramEntry entry, FILE* out);
// One recording in this process: its lines to `out`; true when every race is verified.
bool verify_recording(const std::string& file, const HostOptions& options, ProgramEntry entry,
                      FILE* out);
