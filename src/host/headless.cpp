#include "host/headless.h"

#include <utility>

#include "host/monitor.h"
#include "host/record.h"
#include "host/script_player.h"
#include "host/session.h"

namespace {

class HeadlessHooks : public HostHooks {
 public:
  explicit HeadlessHooks(ScriptPlayer* player) : player_(player) {}
  void on_retrace(uint64_t k) override {
    if (player_ != nullptr) player_->on_retrace(k);
  }

 private:
  ScriptPlayer* player_;
};

}  // namespace

int run_headless(const HostOptions& options, std::optional<Script> script, ProgramEntry entry) {
  machine_reset(session_config(options, true));
  Monitor monitor;
  std::optional<ScriptPlayer> player;
  if (script) player.emplace(std::move(*script), shot_taker(options.shots, monitor), true);
  HeadlessHooks hooks(player ? &*player : nullptr);
  RecordingHooks recorder(&hooks);
  HostHooks* active = nullptr;
  if (!hooks_for_run(options, &hooks, recorder, active)) return 2;
  machine_set_hooks(active);
  recorder.watch([&] {
    if (player) player->power_on();
  });
  int status = run_program(entry, options);
  machine_set_hooks(nullptr);
  recorder.finish(status);
  return status;
}
