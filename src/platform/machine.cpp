// The one machine: its power-on, and the running of a DOS program on it.
#include "platform/machine.h"

#include <string>
#include <vector>

#include "platform/dos/dos_services.h"
#include "platform/face/pc98.h"
#include "platform/pc98/bios.h"
#include "platform/pc98/display.h"
#include "platform/pc98/gdc.h"
#include "platform/pc98/glyph_ram.h"
#include "platform/pc98/grcg.h"
#include "platform/pc98/interrupts.h"
#include "platform/pc98/low_memory.h"
#include "platform/pc98/palette.h"
#include "platform/pc98/pic.h"
#include "platform/pc98/processor.h"
#include "platform/pc98/text_vram.h"
#include "platform/pc98/vsync.h"

namespace {

constexpr char PROGRAM_PATH[] = "A:\\TALMORIX.EXE";

void fast_putchar(REGS* regs) { dos_int29(regs->h.al); }

}  // namespace

void machine_reset(const MachineConfig& config) {
  config_set(config);
  machine_set_memory_store_observer(nullptr);
  low_memory_reset();
  interrupts_enabled = true;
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
  clock_reset(config);  // the hooks too
  // What the BIOS and DOS answer by themselves, as they take their vectors at power-on.
  services_reset();
  service_set(INT_BIOS, bios_int18);
  service_set(INT_DOS, dos_int21);
  service_set(INT_FAST_PUTCHAR, fast_putchar);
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
