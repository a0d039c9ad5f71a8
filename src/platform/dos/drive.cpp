#include "platform/dos/drive.h"

#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/dos/shift_jis.h"

namespace fs = std::filesystem;

namespace {

struct Drive {
  fs::path root;
  fs::path overlay;  // empty: none
};

Drive drive;

using Components = std::vector<std::string>;

uint8_t upper(uint8_t byte) { return (byte >= 'a' && byte <= 'z') ? byte - 0x20 : byte; }

// DOS folds only the ASCII letters, and never the second byte of a Shift-JIS character,
// which may fall in the range of the small letters.
bool same_dos_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  bool trail = false;
  for (size_t i = 0; i < a.size(); ++i) {
    uint8_t x = static_cast<uint8_t>(a[i]);
    uint8_t y = static_cast<uint8_t>(b[i]);
    if (trail) {
      trail = false;
      if (x != y) {
        return false;
      }
    } else if (sjis_is_lead(x)) {
      trail = true;
      if (x != y) {
        return false;
      }
    } else if (upper(x) != upper(y)) {
      return false;
    }
  }
  return true;
}

// Characters that a DOS file name cannot hold. A leading dot is refused too, so that the
// drive's own temporary files and the host's hidden files are never found by name.
bool valid_name(const std::string& name) {
  if (name.empty() || name[0] == '.') {
    return false;
  }
  for (unsigned char c : name) {
    if (c < 0x20 || std::strchr("\"*+,:;<=>?[]|", c) != nullptr) {
      return false;
    }
  }
  return true;
}

// The parts of a path below the root, with "." and ".." already applied; false when the
// path cannot name a file.
bool split_path(const char* dos_path, Components* parts) {
  if (dos_path == nullptr) {
    return false;
  }
  size_t length = std::strlen(dos_path);
  if (length == 0 || length >= static_cast<size_t>(DOS_PATH_MAX)) {
    return false;
  }
  std::string_view path(dos_path, length);
  if (path.size() >= 2 && path[1] == ':') {
    if (upper(static_cast<uint8_t>(path[0])) != 'A') {
      return false;  // the only drive there is
    }
    path.remove_prefix(2);
  }
  // The current directory is the root, so a relative path and an absolute one agree.
  parts->clear();
  size_t start = 0;
  bool last_was_name = false;
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string_view::npos) {
      end = path.size();
    }
    std::string part(path.substr(start, end - start));
    last_was_name = false;
    if (part == "..") {
      if (!parts->empty()) {
        parts->pop_back();  // the root's parent is the root
      }
    } else if (part != "." && !part.empty()) {
      if (!valid_name(part)) {
        return false;
      }
      parts->push_back(part);
      last_was_name = true;
    }
    start = end + 1;
  }
  return last_was_name;
}

// The host name of the entry of `directory` that DOS would take for `name`: the one spelt
// exactly so if there is one, else the first in byte order, so the choice never depends on
// the order in which the host lists the directory.
bool find_entry(const fs::path& directory, const std::string& name, std::string* found) {
  std::error_code error;
  fs::directory_iterator it(directory, error);
  if (error) {
    return false;
  }
  bool any = false;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) {
      return false;
    }
    std::string entry = it->path().filename().string();
    if (!same_dos_name(entry, name)) {
      continue;
    }
    if (entry == name) {
      *found = entry;
      return true;
    }
    if (!any || entry < *found) {
      *found = entry;
      any = true;
    }
  }
  return any;
}

bool is_a_directory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// Walks the directories of `parts` except the last from `base`.
bool walk_directories(const fs::path& base, const Components& parts, fs::path* directory) {
  fs::path at = base;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string entry;
    if (!find_entry(at, parts[i], &entry) || !is_a_directory(at / entry)) {
      return false;
    }
    at /= entry;
  }
  *directory = at;
  return true;
}

bool find_in(const fs::path& base, const Components& parts, fs::path* host) {
  fs::path directory;
  std::string entry;
  if (!walk_directories(base, parts, &directory) || !find_entry(directory, parts.back(), &entry)) {
    return false;
  }
  std::error_code error;
  if (!fs::is_regular_file(directory / entry, error)) {
    return false;
  }
  *host = directory / entry;
  return true;
}

// The directories of `parts` in the overlay, made where the drive has them and the overlay
// not yet, so that the overlay mirrors the drive's tree.
bool overlay_directories(const Components& parts, fs::path* directory) {
  fs::path in_drive = drive.root;
  fs::path in_overlay = drive.overlay;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string entry;
    if (find_entry(in_overlay, parts[i], &entry) && is_a_directory(in_overlay / entry)) {
      in_overlay /= entry;
      if (find_entry(in_drive, parts[i], &entry)) {
        in_drive /= entry;
      }
      continue;
    }
    if (!find_entry(in_drive, parts[i], &entry) || !is_a_directory(in_drive / entry)) {
      return false;
    }
    in_drive /= entry;
    in_overlay /= entry;
    std::error_code error;
    fs::create_directory(in_overlay, error);
    if (error) {
      return false;
    }
  }
  *directory = in_overlay;
  return true;
}

}  // namespace

namespace {

// A file being written grows in a hidden temporary beside its target until it is closed
// complete. A process killed meanwhile leaves that temporary behind; one untouched for an hour
// belongs to no live writer (another copy of the game on the same directory writes its files
// in well under a second), so mounting the drive clears it away.
void sweep_stale_temporaries(const fs::path& directory) {
  std::error_code error;
  const auto limit = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == TEMPORARY_PREFIX.size() + 6 && name.starts_with(TEMPORARY_PREFIX) &&
        entry.is_regular_file(error) && entry.last_write_time(error) < limit) {
      fs::remove(entry.path(), error);
    }
  }
}

}  // namespace

void drive_reset(const MachineConfig& config) {
  drive.root = config.drive_root.empty() ? fs::path(".") : fs::path(config.drive_root);
  drive.overlay = config.score_overlay.empty() ? fs::path() : fs::path(config.score_overlay);
  sweep_stale_temporaries(drive.root);
  if (!drive.overlay.empty()) {
    sweep_stale_temporaries(drive.overlay);
  }
}

bool drive_find_file(const char* dos_path, fs::path* host) {
  Components parts;
  if (!split_path(dos_path, &parts)) {
    return false;
  }
  if (!drive.overlay.empty() && find_in(drive.overlay, parts, host)) {
    return true;
  }
  return find_in(drive.root, parts, host);
}

bool drive_file_to_write(const char* dos_path, fs::path* host) {
  Components parts;
  if (!split_path(dos_path, &parts)) {
    return false;
  }
  fs::path directory;
  bool found = drive.overlay.empty() ? walk_directories(drive.root, parts, &directory)
                                     : overlay_directories(parts, &directory);
  if (!found) {
    return false;
  }
  std::string entry;
  if (!find_entry(directory, parts.back(), &entry)) {
    *host = directory / parts.back();  // a new file, in the case the program gave
    return true;
  }
  std::error_code error;
  if (!fs::is_regular_file(directory / entry, error)) {
    return false;
  }
  *host = directory / entry;
  return true;
}
