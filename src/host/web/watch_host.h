// The page's watch view of a recording: the recording replayed from power-on on its own
// drive (session.h), on the machine's virtual clock, with the host holding each retrace to
// the wall at the speed the viewer chose. The machine runs retrace for retrace what the
// headless replay and --verify run, whatever the speed, the pauses and the steps: only the
// wall moments at which the retraces are let through change. The page's mouse and keys never
// reach the machine; the viewer's controls (web/watch.js) reach the host through
// web_watch_control and web_watch_step, and the host tells the page at each retrace where the
// run stands (Module.talmorixWatch.at).
#pragma once

#include <optional>

#include "host/options/options.h"
#include "host/script/script.h"
#include "platform/machine.h"

// The watch of `script` (a recording): the run's status, 2 when its files differ.
int run_watch(const HostOptions& options, Script script, ProgramEntry entry);

// The viewer's controls: `paused` holds the machine at its next retrace; `speed` (1..64)
// retraces of the machine for one of the wall. A step lets one retrace through a pause.
void watch_control(bool paused, int speed);
void watch_step();
