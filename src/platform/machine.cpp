// The one machine: its state, its power-on, and the running of a DOS program on it.
#include <string>
#include <vector>

#include "platform/core.h"
#include "platform/dos/dos_services.h"
#include "platform/pc98/devices.h"

namespace {

MachineConfig configuration;
HostHooks* hooks;

constexpr char PROGRAM_PATH[] = "A:\\TALMORIX.EXE";

}  // namespace

Pc98State pc98_state;

Pc98State& pc98() { return pc98_state; }
const MachineConfig& machine_config() { return configuration; }
HostHooks* machine_hooks() { return hooks; }
void machine_set_hooks(HostHooks* new_hooks) { hooks = new_hooks; }

void machine_reset(const MachineConfig& config) {
  configuration = config;
  hooks = nullptr;  // the previous owner of the hooks may be gone
  machine_set_memory_store_observer(nullptr);
  for (auto& byte : pc98_state.low_memory) byte = 0;
  pc98_state.interrupts_enabled = true;
  display_reset();
  grcg_reset();
  palette_reset();
  gdc_reset();
  text_vram_reset();
  glyph_ram_reset();
  pic_reset();
  vectors_reset();
  vsync_reset();
  mouse_reset();
  keyboard_reset();
  clock_reset(config);
  dos_reset(config);
}

int machine_run(ProgramEntry entry, int argc, const char* const* args) {
  // The program may write into its arguments, as a C program may.
  std::vector<std::string> texts;
  texts.emplace_back(PROGRAM_PATH);
  for (int i = 0; i < argc; ++i) texts.emplace_back(args[i]);
  std::vector<char*> argv;
  for (auto& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  int status;
  try {
    dos_process_start();
    status = entry(static_cast<int>(texts.size()), argv.data());
  } catch (const ProcessExit& exit) {
    status = exit.status;
  } catch (const PowerOff&) {
    status = MACHINE_OFF;
  }
  dos_process_end();
  return status;
}
