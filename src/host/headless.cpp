// The headless host: the machine on the virtual clock, its only input the script.
#include "host/headless.h"

#include <utility>

#include "host/monitor.h"
#include "host/record.h"
#include "host/script_player.h"
#include "host/session.h"

int run_headless(const HostOptions& options, std::optional<Script> script, ProgramEntry entry) {
  machine_reset(session_config(options, true));
  Monitor monitor;
  // The recorder stands in front of the player, which notes its shots in it.
  RecordingHooks recorder;
  std::optional<ScriptPlayer> player;
  if (script) {
    player.emplace(std::move(*script), shot_taker(options.shots, monitor, recorder), true);
  }
  HostHooks no_input;
  HostHooks* inner = player ? static_cast<HostHooks*>(&*player) : &no_input;
  HostHooks* active = nullptr;
  if (!hooks_for_run(options, inner, recorder, active)) return 2;
  machine_set_hooks(active);
  recorder.watch([&] {
    if (player) player->power_on();
  });
  int status = run_program(entry, options);
  machine_set_hooks(nullptr);
  recorder.finish(status);
  return status;
}
