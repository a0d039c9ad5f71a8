// The host in a web page: a body on the run sequence of every host (session.h) whose clock
// is the browser's steady clock at the machine's own retrace rate, whose picture goes to the
// page's canvas and whose input is the page's mouse and keys.
//
// The clock: the machine holds its own time to the wall (platform/pc98/clock.cpp) and asks
// the host to wait until its next event is due (HostHooks::wait_until); the page then gives
// control back to the browser until the next retrace (Asyncify unwinds the program's stack
// into the module's memory and rewinds it when the browser's timer fires), so the page never
// freezes. The mouse clock's ticks between two retraces run together at the second one, each
// with the input that came before its own moment (web_input.h). A picture that has stood
// still for a second wakes the page only every fourth retrace, and input wakes it at once, so
// a waiting screen costs the tab a few short tasks a second. A late timer makes the machine
// run its due events at once: retraces keep their count, not the browser's timing, as in the
// window.
//
// The picture: at every retrace whose picture can differ from the last (PictureInputs), the
// monitor draws it into a buffer of canvas pixels (red, green, blue, alpha in memory); the
// page's script puts the newest one on the canvas at the browser's next animation frame, so a
// display of any refresh rate shows the machine's frames without holding up the game.
//
// The input: the page's event handlers only queue (web_input.h); the body hands the mouse
// over at each tick of the mouse clock and the keys at each retrace, after the script's step.
#pragma once

#include <optional>

#include "host/options/options.h"
#include "host/picture/monitor.h"
#include "host/script/script.h"
#include "platform/machine.h"

// The page's run of the program: its status. A script, when given, plays on the steady clock
// beside the page's input, as it does in the window.
int run_web(const HostOptions& options, std::optional<Script> script, ProgramEntry entry);

// Shows the monitor's picture as the machine is now (the last picture of a headless run).
void web_show_picture();

// Shows this monitor's picture on the page's canvas at its next animation frame.
void web_show_monitor(Monitor& monitor);

// Before every sleep of the page: a sleep inside a port write's safe point ends the program
// with a message on standard error (see web_host.cpp).
void page_may_sleep();
