// The headless host: a body without input of its own, on the virtual clock.
#include "host/run/headless.h"

#include <utility>

#include "host/run/session.h"

int run_headless(const HostOptions& options, std::optional<Script> script, ProgramEntry entry) {
  HostBody body({.virtual_time = true, .power_off_when_script_used_up = true});
  return run_session(options, std::move(script), entry, body);
}
