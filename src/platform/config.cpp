/*
 * Keeps one configuration, copied in whole; references handed out earlier see later changes.
 */
#include "platform/config.h"

namespace {

MachineConfig configuration;

}  // namespace

const MachineConfig& machine_config() { return configuration; }
void config_set(const MachineConfig& config) { configuration = config; }
