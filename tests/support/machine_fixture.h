// Every test starts from a machine just switched on.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/face/cpu.h"
#include "platform/face/dos.h"
#include "platform/face/pc98.h"
#include "platform/machine.h"

// A fresh machine whose console text goes nowhere on the host.
inline MachineConfig quiet_config() {
  MachineConfig config;
  config.host_stdout = nullptr;
  config.host_stderr = nullptr;
  return config;
}

// Whether every user glyph holds what it held when the machine was switched on.
inline bool glyphs_as_at_power_on() {
  for (int g = 0; g < 256; ++g) {
    for (int b = 0; b < 32; ++b) {
      if (pc98().glyphs.patterns[g][b] != glyph_power_on_byte(g, b)) {
        return false;
      }
    }
  }
  return true;
}

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { machine_reset(quiet_config()); }
};

// A machine whose drive A: is an empty temporary directory of its own.
class DriveTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes a file into the drive's directory exactly as given (no line-end conversion).
  void put_file(const std::string& name, const std::string& bytes);
  std::string file_bytes(const std::string& name) const;  // "" when missing
  bool file_exists(const std::string& name) const;
  std::filesystem::path root;
  MachineConfig config;
};
