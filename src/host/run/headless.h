// The host without a window: virtual time, input from the script alone. The run ends when
// the program ends or, with a script, right after its last command took effect (the
// machine is then switched off: status MACHINE_OFF).
#pragma once

#include <optional>

#include "host/options/options.h"
#include "host/script/script.h"
#include "platform/machine.h"

int run_headless(const HostOptions& options, std::optional<Script> script, ProgramEntry entry);
