// The replay's drive: the replayer's game files read through the drive itself (so that a
// name is found as the game finds it and never through a link), checked, then written with
// the carried ones into a new directory under the temporary directory.
#include "host/run/replay_drive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/options/escaped_text.h"
#include "platform/dos/drive.h"
#include "platform/machine.h"

namespace {

// The bytes behind a descriptor; false when a read fails.
bool read_all(int descriptor, std::string& bytes) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

bool write_all(const std::string& path, const std::string& bytes) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              0600);
  if (descriptor < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(descriptor, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  return close(descriptor) == 0 && done == bytes.size();
}

}  // namespace

ReplayDrive::~ReplayDrive() {
  if (directory_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(directory_, error);
}

std::string ReplayDrive::make(const RecordingHeading& heading, const std::string& game_directory) {
  MachineConfig config;
  config.drive_root = game_directory;
  config.host_stderr = nullptr;
  machine_reset(config);
  std::vector<std::string> contents;
  for (const RecordedFile& file : heading.files) {
    if (file.carried) {
      contents.push_back(file.contents);
      continue;
    }
    int error = 0;
    const int descriptor = drive_open_for_reading(file.name.c_str(), &error);
    if (descriptor < 0) return escaped(file.name) + " is not in the game directory";
    std::string bytes;
    const bool read = read_all(descriptor, bytes);
    close(descriptor);
    if (!read) return escaped(file.name) + " cannot be read in the game directory";
    if (sha256(bytes) != file.digest)
      return escaped(file.name) + " differs from the one the run read";
    contents.push_back(std::move(bytes));
  }
  machine_reset(MachineConfig{});

  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") +
                        "/talmorix-replay-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    return "cannot make a scratch directory in " + escaped(pattern.substr(0, pattern.rfind('/'))) +
           ": " + std::strerror(errno);
  }
  directory_ = name.data();
  for (size_t i = 0; i < heading.files.size(); ++i) {
    // The name was checked as the drive checks a DOS name: one part, no path.
    if (!write_all(directory_ + "/" + heading.files[i].name, contents[i])) {
      return "cannot write the scratch directory " + escaped(directory_) + ": " +
             std::strerror(errno);
    }
  }
  return "";
}
