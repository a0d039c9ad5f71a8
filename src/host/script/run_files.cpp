// The run's files: the drive's observer reads each file at its first open through the
// descriptor the drive opened, without moving the program's position in it.
#include "host/script/run_files.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/options/escaped_text.h"
#include "platform/dos/drive.h"

namespace {

// The observer the drive calls carries no context argument, so this pointer leads it to the
// RunFiles whose watch() ran last; an earlier one then hears of no more opens.
RunFiles* observing = nullptr;

void observe(const char* dos_path, int descriptor, bool from_overlay) {
  if (observing != nullptr) observing->opened(dos_path, descriptor, from_overlay);
}

// The bytes behind the descriptor from its start, at most `most` + 1 of them (one more tells
// that there are more); false when a read fails.
bool read_whole(int descriptor, size_t most, std::string& bytes) {
  bytes.clear();
  char buffer[65536];
  // The size is tested before each chunk: a file of exactly `most` bytes gets one more read, which
  // returns 0 and leaves the size at `most`, while a longer one ends above it, which the caller
  // tests.
  for (off_t at = 0; bytes.size() <= most;) {
    const ssize_t got = pread(descriptor, buffer, sizeof buffer, at);
    if (got < 0) return false;
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
    at += got;
  }
  return true;
}

// Compares capitals only, so the name must already be folded.
bool is_score_file(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".SCR") == 0;
}

}  // namespace

RunFiles::RunFiles(std::string shipped, std::function<void(const std::string& name)> on_read)
    : shipped_(std::move(shipped)), on_read_(std::move(on_read)) {}

RunFiles::~RunFiles() {
  // Another object may have called watch() since; its observer must stay set.
  if (observing == this) {
    observing = nullptr;
    drive_set_open_observer(nullptr);
  }
}

void RunFiles::watch() {
  observing = this;
  drive_set_open_observer(observe);
}

// False also when the file is missing or cannot be opened, so in doubt the recording carries the
// bytes.
bool RunFiles::shipped_has(const std::string& name, const std::string& contents) const {
  if (shipped_.empty()) return false;
  std::error_code error;
  const std::filesystem::path path = std::filesystem::path(shipped_) / name;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return file.good() || file.eof() ? bytes == contents : false;
}

void RunFiles::opened(const char* dos_path, int descriptor, bool from_overlay) {
  // The program names its files from the drive's root ("A:\\DESCENT.MAP").
  std::string name;
  if (!drive_memory_key(dos_path, &name) || name.find('\\') != std::string::npos ||
      !recordable_file_name(name, name)) {
    if (descriptor >= 0) {
      problems_.push_back(escaped(dos_path) +
                          " lies below the game directory's root; a replay "
                          "does not have it");
    }
    return;
  }
  // Stands before the check for names already seen, so that the callback hears of later opens too.
  if (descriptor >= 0 && on_read_) on_read_(name);
  if (std::find(seen_.begin(), seen_.end(), name) != seen_.end()) return;
  // Noted even when the descriptor is negative: a file the run creates and later reads back is
  // then not taken for the player's.
  seen_.push_back(name);
  if (descriptor < 0 || seen_.size() > MOST_RECORDED_FILES) return;
  RecordedFile file;
  file.name = name;
  std::string bytes;
  if (!read_whole(descriptor, MOST_CARRIED_BYTES * 16, bytes)) {
    problems_.push_back(name + " could not be read for its digest");
    return;
  }
  // The digest reaches to 16 MiB and carrying to 1 MiB: a 2 MiB file is still recorded, by its
  // digest alone.
  if (bytes.size() > MOST_CARRIED_BYTES * 16) {
    problems_.push_back(name + " is too large to record");
    return;
  }
  file.digest = sha256(bytes);
  file.carried = from_overlay || is_score_file(name) || !shipped_has(name, bytes);
  if (file.carried && bytes.size() > MOST_CARRIED_BYTES) {
    file.carried = false;
    problems_.push_back(name + " is too large to carry; a replay needs it in its game directory");
  }
  if (file.carried) file.contents = std::move(bytes);
  new_.push_back(std::move(file));
}

// Empties new_ but leaves seen_, so a file handed over once does not come again.
std::vector<RecordedFile> RunFiles::take() {
  std::vector<RecordedFile> files;
  files.swap(new_);
  return files;
}

std::vector<std::string> RunFiles::take_problems() {
  std::vector<std::string> problems;
  problems.swap(problems_);
  return problems;
}
