// What the host tells the machine at power-on, kept for the parts that look at it later.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "platform/face/dos_date.h"

struct MachineConfig {
  double refresh_hz = 56.42;     // vertical retraces per second
  double mouse_hz = 120.0;       // mouse interface interrupts per second (rate port BFDBh = 0)
  bool virtual_time = true;      // false: the steady clock of the window host, the same
                                 // machine time held to the wall
  uint32_t memory_kb = 512;      // the arena of far_malloc
  std::string drive_root = ".";  // host directory mounted as A:
  std::string score_overlay;     // host directory that written files go to and are read from
                                 // first ("" for none; one that cannot be opened takes no file)
  // When set, drive A: is these files in memory instead of a host directory, each under its
  // DOS path as the drive folds it (drive_memory_key): for the fuzz targets, which test the
  // readers and the DOS file calls, not the host's files.
  std::map<std::string, std::string>* memory_files = nullptr;
  DosDate date{2000, 1, 1};    // what INT 21h function 2Ah reports
  FILE* host_stdout = stdout;  // console text before the display is set up and after it
  FILE* host_stderr = stderr;  // console text while the display is up (echo); nullptr mutes
  // How the host shows a file's path in the machine's own messages to it (the drive's "cannot
  // read"): the path holds the game directory's name, the host's to escape as it escapes all
  // outside text; nullptr shows it as it is.
  std::string (*shown_path)(const std::string& path) = nullptr;
};

// The configuration of the last power-on.
const MachineConfig& machine_config();
void config_set(const MachineConfig& config);
