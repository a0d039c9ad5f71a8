/*
 * Keeps the fuzz targets' drive as one static map from drive key to file contents. The first
 * access starts a 512 KB machine that reads this map, and each put may end the old process, then
 * empties the map and stores the input.
 */
#include "fuzz/fuzz_drive.h"

#include <cstdlib>
#include <map>
#include <string>

#include "platform/dos/dos_services.h"
#include "platform/dos/drive.h"
#include "platform/machine.h"

namespace {

std::map<std::string, std::string>& drive_files() {
  static std::map<std::string, std::string> files = [] {
    MachineConfig config;
    config.host_stdout = nullptr;
    config.host_stderr = nullptr;
    config.memory_kb = 512;
    config.memory_files = &files;
    machine_reset(config);
    return std::map<std::string, std::string>{};
  }();
  return files;
}

}  // namespace

void fuzz_drive_put(const std::string& name, const uint8_t* data, size_t size, bool fresh_memory) {
  std::map<std::string, std::string>& files = drive_files();
  if (fresh_memory) {
    dos_process_end();  // every file closed, every block given back
  }
  std::string key;
  // A name that gives no drive key stops the run.
  if (!drive_memory_key(name.c_str(), &key)) std::abort();
  files.clear();
  files[key].assign(reinterpret_cast<const char*>(data), size);
}
