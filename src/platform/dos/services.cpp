// INT 21h and INT 29h, the standard output stream, the process and the date.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/config.h"
#include "platform/dos/arena.h"
#include "platform/dos/console.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/drive.h"
#include "platform/dos/files.h"
#include "platform/face/cpu.h"
#include "platform/face/dos.h"
#include "platform/pc98/clock.h"
#include "platform/pc98/state.h"
#include "platform/unwind.h"

namespace {

DosDate today{2000, 1, 1};

// 0 for Sunday, as function 2Ah reports it.
uint8_t weekday(int year, int month, int day) {
  static const int Offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) {
    --year;
  }
  return static_cast<uint8_t>(
      (year + year / 4 - year / 100 + year / 400 + Offsets[(month + 11) % 12] + day) % 7);
}

void set_zero_flag(REGS* regs, bool set) {
  if (set) {
    regs->x.flags |= FLAG_ZERO;
  } else {
    regs->x.flags &= static_cast<uint16_t>(~FLAG_ZERO);
  }
}

void console_character(uint8_t character) { console_write(&character, 1, false); }

// Function 06h with DL = FFh: the next character of the BIOS type-ahead buffer, no wait.
void direct_console_input(REGS* regs) {
  KeyboardState& keyboard = pc98().keyboard;
  if (keyboard.count == 0) {
    // Nothing the program can see changes before the next interrupt, so a program that
    // polls in a loop costs the host a halt instead of a spin.
    cpu_idle();
    regs->h.al = 0;
    set_zero_flag(regs, true);
    return;
  }
  // FAITHFUL F13: a typed character 0 comes back as AL = 0 like an empty buffer; only ZF tells.
  regs->h.al = keyboard.buffer[keyboard.head];
  keyboard.head = static_cast<uint8_t>((keyboard.head + 1) % sizeof keyboard.buffer);
  --keyboard.count;
  set_zero_flag(regs, false);
}

void write_stdout(const std::string& text) {
  console_write(reinterpret_cast<const uint8_t*>(text.data()), text.size(), true);
}

}  // namespace

void dos_reset(const MachineConfig& config) {
  files_close_all();
  arena_reset(static_cast<uint64_t>(config.memory_kb) * 1024);
  drive_reset(config);
  console_reset(config);
  today = config.date;
}

void dos_process_start() {}

void dos_process_end() {
  files_close_all();
  console_end_of_process();
  // DOS takes back the memory of a process that ends.
  arena_reset(static_cast<uint64_t>(machine_config().memory_kb) * 1024);
}

void dos_int21(REGS* regs) {
  switch (regs->h.ah) {
    case 0x02:
      console_character(regs->h.dl);
      regs->h.al = regs->h.dl;
      break;
    case 0x06:
      if (regs->h.dl == 0xFF) {
        direct_console_input(regs);
      } else {
        console_character(regs->h.dl);
        regs->h.al = regs->h.dl;
      }
      break;
    case 0x2A:
      regs->x.cx = today.year;
      regs->h.dh = today.month;
      regs->h.dl = today.day;
      regs->h.al = weekday(today.year, today.month, today.day);
      break;
    case 0x4C:
      throw ProcessExit{regs->h.al};
    case 0x59:  // the extended error of the last call that failed
      regs->x.ax = static_cast<uint16_t>(files_last_error());
      break;
    default:
      break;  // a function the program does not use
  }
}

void dos_int29(uint8_t character) { console_character(character); }

void dos_exit(int status) {
  REGS regs{};
  regs.h.ah = 0x4C;
  regs.h.al = static_cast<uint8_t>(status);
  int86(0x21, &regs, &regs);
  throw ProcessExit{regs.h.al};  // function 4Ch does not come back
}

void dos_getdate(DosDate* date) {
  REGS regs{};
  regs.h.ah = 0x2A;
  int86(0x21, &regs, &regs);
  date->year = regs.x.cx;
  date->month = regs.h.dh;
  date->day = regs.h.dl;
}

int dos_printf(const char* format, ...) {
  safe_point();
  va_list arguments;
  va_start(arguments, format);
  std::string text;
  bool formatted = format_text(format, arguments, &text);
  va_end(arguments);
  if (!formatted) {
    return -1;
  }
  write_stdout(text);
  return static_cast<int>(text.size());
}

int dos_puts_stdout(const char* text) {
  safe_point();
  if (text == nullptr) {
    return EOF;
  }
  std::string bytes(text);
  write_stdout(bytes);
  return static_cast<int>(bytes.size());
}
