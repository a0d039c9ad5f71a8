#include "fuzz/fuzz_drive.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/machine.h"

namespace {

const std::filesystem::path& drive_root() {
  static const std::filesystem::path root = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("talmorix-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return root;
}

}  // namespace

void fuzz_drive_put(const std::string& name, const uint8_t* data, size_t size) {
  for (const auto& entry : std::filesystem::directory_iterator(drive_root())) {
    std::filesystem::remove_all(entry.path());
  }
  if (FILE* file = std::fopen((drive_root() / name).c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  MachineConfig config;
  config.drive_root = drive_root().string();
  config.host_stdout = nullptr;
  config.host_stderr = nullptr;
  config.memory_kb = 512;
  machine_reset(config);
}
