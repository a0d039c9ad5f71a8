/*
 * Gives each test a temporary directory as the drive of a freshly reset machine, and lets it
 * handle the files there from the host's side. SetUp() must come first, since it sets root.
 */
#include "support/machine_fixture.h"

#include <fstream>
#include <iterator>
#include <random>

void DriveTest::SetUp() {
  std::random_device seed;
  // Two random numbers keep tests running in parallel apart.
  root = std::filesystem::temp_directory_path() /
         ("talmorix-test-" + std::to_string(seed()) + "-" + std::to_string(seed()));
  std::filesystem::create_directories(root);
  config = quiet_config();
  config.drive_root = root.string();
  machine_reset(config);
}

void DriveTest::TearDown() {
  machine_reset(quiet_config());  // closes whatever the test left open on the drive
  // With an error_code, a failed removal does not throw.
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

void DriveTest::put_file(const std::string& name, const std::string& bytes) {
  std::ofstream out(root / name, std::ios::binary);
  out << bytes;
}

std::string DriveTest::file_bytes(const std::string& name) const {
  std::ifstream in(root / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool DriveTest::file_exists(const std::string& name) const {
  return std::filesystem::exists(root / name);
}
