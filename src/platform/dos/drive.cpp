#include "platform/dos/drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dos/shift_jis.h"
#include "platform/face/dos_codes.h"

namespace {

using Components = std::vector<std::string>;
using FileId = std::pair<dev_t, ino_t>;

// ---- names -----------------------------------------------------------------------------------

uint8_t upper(uint8_t byte) { return (byte >= 'a' && byte <= 'z') ? byte - 0x20 : byte; }

// The name as DOS compares it: the ASCII letters folded to capitals, but never the second
// byte of a Shift-JIS character, which may fall in the range of the small letters. Two names
// are the same DOS name when their folds are equal.
std::string dos_fold(std::string_view name) {
  std::string folded(name);
  bool trail = false;
  for (char& c : folded) {
    const auto byte = static_cast<uint8_t>(c);
    if (trail) {
      trail = false;
    } else if (sjis_is_lead(byte)) {
      trail = true;
    } else {
      c = static_cast<char>(upper(byte));
    }
  }
  return folded;
}

// The devices that DOS opens in place of a file of that name, with any extension and in any
// directory. The drive has no devices behind file names, so such a name opens nothing.
bool is_device_name(std::string_view name) {
  static constexpr std::string_view Devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                                 "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
  const std::string_view stem = name.substr(0, name.find('.'));
  if (stem.size() < 3 || stem.size() > 6) {
    return false;
  }
  for (std::string_view device : Devices) {
    if (device.size() == stem.size() &&
        std::equal(stem.begin(), stem.end(), device.begin(), [](char a, char b) {
          return upper(static_cast<uint8_t>(a)) == static_cast<uint8_t>(b);
        })) {
      return true;
    }
  }
  return false;
}

// Characters that a DOS file name cannot hold. A leading dot is refused too, so that the
// drive's own temporary files and the host's hidden files are never found by name.
bool valid_name(std::string_view name) {
  static const auto Forbidden = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = true;
    for (const char* c = "\"*+,:;<=>?[]|"; *c != '\0'; ++c) table[static_cast<uint8_t>(*c)] = true;
    return table;
  }();
  if (name.empty() || name[0] == '.') {
    return false;
  }
  for (char c : name) {
    if (Forbidden[static_cast<uint8_t>(c)]) {
      return false;
    }
  }
  return !is_device_name(name);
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
    size_t end = start;
    while (end < path.size() && path[end] != '\\' && path[end] != '/') {
      ++end;
    }
    const std::string_view part = path.substr(start, end - start);
    last_was_name = false;
    if (part == "..") {
      if (!parts->empty()) {
        parts->pop_back();  // the root's parent is the root
      }
    } else if (part != "." && !part.empty()) {
      if (!valid_name(part)) {
        return false;
      }
      parts->emplace_back(part);
      last_was_name = true;
    }
    start = end + 1;
  }
  return last_was_name;
}

// ---- the listings of the drive's directories ----------------------------------------------

// What a directory held when it was listed: for each DOS name, its host names in byte order.
struct Listing {
  timespec changed{};  // the directory's ctime and mtime at the listing
  timespec modified{};
  std::unordered_map<std::string, std::vector<std::string>> names;
};

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A listing is used again while the directory's change times stay as they were. A change
// made in the same tick of the file system's clock as the one before it leaves the times
// alike, so a listing taken within a second of the directory's last change is not kept:
// whatever changes after a kept listing moves the times on.
constexpr int64_t SETTLED_NS = 1'000'000'000;

bool settled(const struct stat& directory) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  auto ns = [](const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
  return ns(now) - std::max(ns(directory.st_ctim), ns(directory.st_mtim)) >= SETTLED_NS;
}

// A directory with many entries and a course index of many names: each lookup costs a
// status of the directory and a hash look-up, not a listing.
constexpr size_t LISTINGS_KEPT = 16;

struct Drive {
  int root = -1;
  std::string root_path;  // as the host named them, for its messages
  std::string overlay_path;
  int overlay = -1;           // -1: none
  bool overlay_lost = false;  // one was named but cannot be opened: nothing is written
  std::map<FileId, Listing> listings;
  // The directories whose lock this process holds, and for how many writers.
  std::map<FileId, std::pair<int, int>> locks;  // descriptor, writers
  std::set<FileId> unreadable;                  // files a read of which failed
  std::map<std::string, std::string>* memory = nullptr;
  uint64_t listings_read = 0;
};

Drive drive;

// The failures the host is told of: where they go and how many there were since the mount.
FILE* report_stream = nullptr;
std::string (*report_shown_path)(const std::string&) = nullptr;
uint64_t failures_said = 0;
std::set<std::string> messages_said;  // each once: a program may try one file again and again

// Why the lookup or the open under way failed, when a file or a directory of its path is there
// and could not be reached (no permission, too many open files, a link): "" when it is simply
// not there, which DOS programs meet as a matter of course.
std::string failure_reason;

int host_failure(int host_error, bool writing) {
  failure_reason = std::strerror(host_error);
  return dos_error_from_host(host_error, writing);
}

// Read through a copy of the directory's descriptor, from its start: the drive's own
// descriptor stays open for the walks below it.
bool list_directory(int directory, Listing* listing) {
  int copy = dup(directory);
  DIR* stream = copy >= 0 ? fdopendir(copy) : nullptr;
  if (stream == nullptr) {
    const int reason = errno;
    if (copy >= 0) close(copy);
    errno = reason;
    return false;
  }
  rewinddir(stream);
  ++drive.listings_read;
  listing->names.clear();
  bool complete = true;
  for (;;) {
    errno = 0;  // readdir() says the end and a failure apart only by errno
    const dirent* entry = readdir(stream);
    if (entry == nullptr) {
      complete = errno == 0;
      break;
    }
    std::string name = entry->d_name;
    if (name != "." && name != "..") {
      listing->names[dos_fold(name)].push_back(std::move(name));
    }
  }
  const int reason = errno;
  closedir(stream);
  if (!complete) {
    errno = reason;
    return false;
  }
  for (auto& [folded, hosts] : listing->names) {
    std::sort(hosts.begin(), hosts.end());
  }
  return true;
}

// What a lookup of a name found: the entry, no entry, or nothing known (the directory could not
// be listed: too many open files, no permission to read it, an I/O error). An unknown answer is
// never taken for no entry, which would have a write replace a file unseen.
enum class Lookup { found, absent, failed };

Lookup pick_entry(const Listing& listing, const std::string& name, std::string* found) {
  auto match = listing.names.find(dos_fold(name));
  if (match == listing.names.end()) {
    return Lookup::absent;
  }
  const std::vector<std::string>& hosts = match->second;
  auto exact = std::find(hosts.begin(), hosts.end(), name);
  *found = exact != hosts.end() ? *exact : hosts.front();
  return Lookup::found;
}

// The host name of the entry of `directory` that DOS would take for `name`: the one spelt
// exactly so if there is one, else the first in byte order, so the choice never depends on
// the order in which the host lists the directory. Failed leaves the host's reason in errno.
Lookup find_entry(int directory, const std::string& name, std::string* found) {
  struct stat status;
  if (fstat(directory, &status) != 0) {
    return Lookup::failed;
  }
  const FileId id{status.st_dev, status.st_ino};
  auto kept = drive.listings.find(id);
  if (kept == drive.listings.end() || !same_time(kept->second.changed, status.st_ctim) ||
      !same_time(kept->second.modified, status.st_mtim)) {
    if (kept != drive.listings.end()) {
      drive.listings.erase(kept);
    }
    Listing fresh;
    if (!list_directory(directory, &fresh)) {
      return Lookup::failed;
    }
    fresh.changed = status.st_ctim;
    fresh.modified = status.st_mtim;
    if (!settled(status)) {
      return pick_entry(fresh, name, found);
    }
    if (drive.listings.size() >= LISTINGS_KEPT) {
      drive.listings.clear();
    }
    kept = drive.listings.emplace(id, std::move(fresh)).first;
  }
  return pick_entry(kept->second, name, found);
}

// ---- walking ---------------------------------------------------------------------------------

// The directory `name` of `directory`, never through a link. -1 when it is none.
int open_subdirectory(int directory, const std::string& host_name) {
  return openat(directory, host_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The directory of the last part of `parts`, walked from `base`: `base` itself for a file of
// it, else a descriptor that release_directory closes; -1 with the DOS error.
int walk_directories(int base, const Components& parts, int* error) {
  int at = base;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string entry;
    const Lookup found = find_entry(at, parts[i], &entry);
    int next = found == Lookup::found ? open_subdirectory(at, entry) : -1;
    const int reason = errno;
    if (at != base) close(at);
    if (next < 0) {
      // A file or a link where a directory should be is no path to DOS either.
      const bool absent = found == Lookup::absent ||
                          (found == Lookup::found &&
                           (reason == ENOENT || reason == ENOTDIR || reason == ELOOP));
      *error = absent ? DOS_PATH_NOT_FOUND : host_failure(reason, false);
      return -1;
    }
    at = next;
  }
  return at;
}

void release_directory(int directory) {
  if (directory >= 0 && directory != drive.root && directory != drive.overlay) {
    close(directory);
  }
}

// What stands under `entry` of `directory`, the entry itself when it is a link.
bool entry_status(int directory, const std::string& entry, struct stat* status) {
  return fstatat(directory, entry.c_str(), status, AT_SYMLINK_NOFOLLOW) == 0;
}

// MENDED M10: the drive looked names up by host path, so a link in the game directory (or the
// score overlay) led out of it: S\X.SCR with S a link to another directory wrote there, and
// a link EVIL.MAP to any file showed its first line as a course title. DOS has no links; the
// drive now opens every part of a name through the descriptor of the directory before it,
// never following one.
// Opens an existing regular file for reading, never through a link; a FIFO or a device in
// the directory neither opens nor holds the program up.
int open_regular(int directory, const std::string& entry, int* error) {
  int descriptor = openat(directory, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    if (errno == ELOOP) {
      failure_reason = "a symbolic link, which the drive does not follow";
      *error = DOS_ACCESS_DENIED;
    } else {
      *error = errno == ENOENT ? DOS_FILE_NOT_FOUND : host_failure(errno, false);
    }
    return -1;
  }
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    failure_reason = "not a regular file";
    *error = DOS_ACCESS_DENIED;
    return -1;
  }
  return descriptor;  // O_NONBLOCK does nothing to a regular file
}

// -1 with DOS_FILE_NOT_FOUND when `base` has no such file; another error when it has one
// that cannot be read.
int open_in(int base, const Components& parts, int* error) {
  int directory = walk_directories(base, parts, error);
  if (directory < 0) {
    return -1;
  }
  std::string entry;
  int descriptor = -1;
  switch (find_entry(directory, parts.back(), &entry)) {
    case Lookup::found: descriptor = open_regular(directory, entry, error); break;
    case Lookup::absent: *error = DOS_FILE_NOT_FOUND; break;
    case Lookup::failed: *error = host_failure(errno, false); break;
  }
  release_directory(directory);
  return descriptor;
}

// The directories of `parts` in the overlay, made where the drive has them and the overlay
// not yet, so that the overlay mirrors the drive's tree.
int overlay_directories(const Components& parts, int* error) {
  int in_drive = drive.root;
  int in_overlay = drive.overlay;
  *error = DOS_PATH_NOT_FOUND;
  for (size_t i = 0; i + 1 < parts.size() && in_overlay >= 0; ++i) {
    std::string drive_entry, overlay_entry;
    int drive_next = in_drive >= 0 && find_entry(in_drive, parts[i], &drive_entry) == Lookup::found
                         ? open_subdirectory(in_drive, drive_entry)
                         : -1;
    const Lookup in_overlay_found = find_entry(in_overlay, parts[i], &overlay_entry);
    if (in_overlay_found == Lookup::failed) {
      *error = host_failure(errno, true);
    }
    int overlay_next =
        in_overlay_found == Lookup::found ? open_subdirectory(in_overlay, overlay_entry) : -1;
    if (overlay_next < 0 && drive_next >= 0 && overlay_entry.empty() &&
        mkdirat(in_overlay, drive_entry.c_str(), 0777) == 0) {
      // Made in the spelling the drive has; a name the overlay holds otherwise (a link, a
      // file) stays as it is and the write fails.
      overlay_next = open_subdirectory(in_overlay, drive_entry);
    }
    release_directory(in_drive);
    release_directory(in_overlay);
    in_drive = drive_next;
    in_overlay = overlay_next;
  }
  release_directory(in_drive);
  return in_overlay;
}

// ---- the writers' lock -------------------------------------------------------------------------

// Another process's writer holds a directory for a few milliseconds (the read of the old
// file, the new one written and synced); one that holds it longer than this is stuck, and the
// write is given up rather than the program held up.
constexpr auto LOCK_PATIENCE = std::chrono::seconds(10);

// The lock is the kernel's lock of the directory, so a process killed while it holds it lets
// go of it as it dies. Within this process the writers of one directory share it.
bool lock_directory(int directory, FileId* id) {
  struct stat status;
  if (fstat(directory, &status) != 0) {
    failure_reason = std::strerror(errno);
    return false;
  }
  *id = FileId{status.st_dev, status.st_ino};
  auto held = drive.locks.find(*id);
  if (held != drive.locks.end()) {
    ++held->second.second;
    return true;
  }
  // A description of its own: a lock belongs to the open description, which a dup shares.
  int descriptor = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) {
    failure_reason = std::strerror(errno);
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + LOCK_PATIENCE;
  constexpr auto LONGEST_PAUSE = std::chrono::milliseconds(20);
  for (std::chrono::microseconds pause(200);;
       pause = std::min<std::chrono::microseconds>(pause * 2, LONGEST_PAUSE)) {
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
      break;
    }
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline) {
      failure_reason = errno == EWOULDBLOCK ? "another program has held its directory too long"
                                            : std::strerror(errno);
      close(descriptor);
      return false;
    }
    std::this_thread::sleep_for(pause);
  }
  drive.locks[*id] = {descriptor, 1};
  return true;
}

void unlock_directory(int directory) {
  struct stat status;
  if (fstat(directory, &status) != 0) {
    return;
  }
  auto held = drive.locks.find(FileId{status.st_dev, status.st_ino});
  if (held != drive.locks.end() && --held->second.second == 0) {
    flock(held->second.first, LOCK_UN);
    close(held->second.first);
    drive.locks.erase(held);
  }
}

// ---- the temporaries -------------------------------------------------------------------------

std::string temporary_name() {
  static std::mt19937 random{std::random_device{}()};
  static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name(TEMPORARY_PREFIX);
  for (int i = 0; i < 6; ++i) {
    name += Letters[random() % (sizeof Letters - 1)];
  }
  return name;
}

int host_fchmod(int descriptor, unsigned permissions) {
  return fchmod(descriptor, static_cast<mode_t>(permissions));
}

ModeSetter set_mode = host_fchmod;

// MENDED M12: a file system without modes (a FAT or exFAT mount through FUSE, some network shares)
// answers fchmod with ENOSYS, EPERM or EOPNOTSUPP, and every save on it failed. The mode is
// the file system's to give there: the save goes on, and only another failure stops it.
bool give_permissions(int descriptor, mode_t permissions) {
  if (set_mode(descriptor, permissions) == 0) {
    return true;
  }
  return errno == ENOSYS || errno == EPERM || errno == EOPNOTSUPP;
}

// A new file takes the permissions the host's umask gives.
mode_t new_file_permissions() {
  static const mode_t mask = [] {
    mode_t current = umask(0);
    umask(current);
    return current;
  }();
  return 0666 & ~mask;
}

// A file being written grows in a hidden temporary beside its target until it is closed
// complete. A process killed meanwhile leaves that temporary behind; one untouched for an hour
// belongs to no live writer (another copy of the game on the same directory writes its files
// in well under a second), so mounting the drive clears it away.
void sweep_stale_temporaries(int directory) {
  int copy = dup(directory);
  DIR* stream = copy >= 0 ? fdopendir(copy) : nullptr;
  if (stream == nullptr) {
    if (copy >= 0) close(copy);
    return;
  }
  const time_t limit = std::time(nullptr) - 3600;
  while (dirent* entry = readdir(stream)) {
    const std::string_view name = entry->d_name;
    struct stat status;
    if (name.size() == TEMPORARY_PREFIX.size() + 6 && name.starts_with(TEMPORARY_PREFIX) &&
        fstatat(directory, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode) && status.st_mtime < limit) {
      unlinkat(directory, entry->d_name, 0);
    }
  }
  closedir(stream);
}

int open_root(const std::string& path) {
  // The root itself is the host's choice and may be reached through links; below it none is.
  return open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

int dos_error_from_host(int host_error, bool writing) {
  switch (host_error) {
    case ENOENT: return DOS_FILE_NOT_FOUND;
    case ENOTDIR: return DOS_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return DOS_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DOS_DISK_FULL;
    case EIO: return writing ? DOS_WRITE_FAULT : DOS_READ_FAULT;
    case EWOULDBLOCK: return DOS_SHARING_VIOLATION;
    default: return DOS_ACCESS_DENIED;  // EACCES, EPERM, EROFS, ELOOP, EISDIR...
  }
}

void drive_unmount() {
  for (int descriptor : {drive.root, drive.overlay}) {
    if (descriptor >= 0) close(descriptor);
  }
  for (auto& [id, lock] : drive.locks) {
    close(lock.first);
  }
  drive = Drive{};
}

namespace {
DriveOpenObserver open_observer = nullptr;
}  // namespace

void drive_set_open_observer(DriveOpenObserver observer) { open_observer = observer; }

void drive_reset(const MachineConfig& config) {
  drive_unmount();
  report_stream = config.host_stderr;
  report_shown_path = config.shown_path;
  failures_said = 0;
  messages_said.clear();
  drive.memory = config.memory_files;
  if (drive.memory != nullptr) {
    return;
  }
  drive.root = open_root(config.drive_root);
  drive.root_path = config.drive_root;
  drive.overlay_path = config.score_overlay;
  if (!config.score_overlay.empty()) {
    drive.overlay = open_root(config.score_overlay);
    drive.overlay_lost = drive.overlay < 0;
  }
  for (int descriptor : {drive.root, drive.overlay}) {
    if (descriptor >= 0) sweep_stale_temporaries(descriptor);
  }
}

void drive_set_mode_setter(ModeSetter setter) {
  set_mode = setter != nullptr ? setter : host_fchmod;
}

std::map<std::string, std::string>* drive_memory_files() { return drive.memory; }

uint64_t drive_listings_read() { return drive.listings_read; }

bool drive_memory_key(const char* dos_path, std::string* key) {
  static Components parts;  // the machine's one thread; kept to spare its allocations
  if (!split_path(dos_path, &parts)) {
    return false;
  }
  key->clear();
  for (const std::string& part : parts) {
    if (!key->empty()) key->push_back('\\');
    key->append(dos_fold(part));
  }
  return true;
}

namespace {

// The file on the host, as its messages name it: the parts as the program gave them.
std::string shown_path(const std::string& base, const Components& parts) {
  std::string path = base.empty() ? "." : base;
  for (const std::string& part : parts) {
    if (path.back() != '/') path += '/';
    path += part;
  }
  return path;
}

}  // namespace

void drive_say_failure(const std::string& shown, bool writing, const std::string& reason) {
  ++failures_said;
  std::string message = "talmorix: cannot " + std::string(writing ? "write " : "read ") +
                        (report_shown_path != nullptr ? report_shown_path(shown) : shown) + ": " +
                        reason;
  if (report_stream != nullptr && messages_said.insert(message).second) {
    std::fprintf(report_stream, "%s\n", message.c_str());
    std::fflush(report_stream);
  }
}

uint64_t drive_failures() { return failures_said; }

// MENDED M13: a file that was there but could not be opened (no permission, too many open files)
// was met by the program as a missing one, and where the program stays silent about it (a
// course map, the course index) nothing at all told the player. The drive now says on the
// host's standard error which file it could not reach and why, and the host's exit status
// tells that the run met such a failure; the program still sees the DOS error it always saw.
int drive_open_for_reading(const char* dos_path, int* error, std::string* shown) {
  Components parts;
  if (!split_path(dos_path, &parts) || drive.root < 0) {
    *error = DOS_FILE_NOT_FOUND;
    return -1;
  }
  failure_reason.clear();
  int descriptor = -1;
  const std::string* base = &drive.root_path;
  if (drive.overlay >= 0) {
    descriptor = open_in(drive.overlay, parts, error);
    if (descriptor >= 0 || (*error != DOS_FILE_NOT_FOUND && *error != DOS_PATH_NOT_FOUND)) {
      base = &drive.overlay_path;  // a file of the overlay hides the drive's, readable or not
    }
  }
  if (base == &drive.root_path) {
    descriptor = open_in(drive.root, parts, error);
  }
  if (descriptor >= 0 && shown != nullptr) {
    *shown = shown_path(*base, parts);
  } else if (descriptor < 0 && !failure_reason.empty()) {
    drive_say_failure(shown_path(*base, parts), false, failure_reason);
  }
  if (open_observer != nullptr) open_observer(dos_path, descriptor, base != &drive.root_path);
  return descriptor;
}

bool drive_start_write(const char* dos_path, DriveWrite* write, int* error) {
  Components parts;
  failure_reason.clear();
  const std::string& base = drive.overlay_lost || drive.overlay >= 0 ? drive.overlay_path
                                                                     : drive.root_path;
  // Said on the host's standard error, as every file the drive could not write.
  auto refuse = [&](int dos_error, const char* reason) {
    *error = dos_error;
    drive_say_failure(shown_path(base, parts), true,
                      failure_reason.empty() ? std::string(reason) : failure_reason);
    drive_abandon_write(write);
    return false;
  };
  // MENDED M14: a score directory that could not be made let the writes fall back to the game
  // directory it was named to keep them out of. Then nothing is written at all.
  if (!split_path(dos_path, &parts) || drive.root < 0) {
    *error = DOS_PATH_NOT_FOUND;
    return false;
  }
  if (drive.overlay_lost) {
    return refuse(DOS_PATH_NOT_FOUND, "its directory could not be made");
  }
  if (open_observer != nullptr) open_observer(dos_path, DRIVE_OPENED_FOR_WRITING, false);
  int directory = drive.overlay < 0 ? walk_directories(drive.root, parts, error)
                                    : overlay_directories(parts, error);
  if (directory < 0) {
    return refuse(*error, "no such directory");
  }
  FileId lock;
  if (!lock_directory(directory, &lock)) {
    release_directory(directory);
    return refuse(DOS_SHARING_VIOLATION, "its directory cannot be locked");
  }
  write->directory = directory;
  write->target = parts.back();  // a new file, in the case the program gave
  write->permissions = new_file_permissions();
  write->shown = shown_path(base, parts);
  std::string entry;
  const Lookup found = find_entry(directory, parts.back(), &entry);
  if (found == Lookup::failed) {
    return refuse(host_failure(errno, true), "");
  }
  if (found == Lookup::found) {
    // MENDED M08: an existing file that the program could not read (no permission, a read that
    // failed) was replaced by what the program made without it, losing it for good. The drive
    // now replaces only regular files it can read; a link, a directory or a device in place
    // of the file is left as it is too.
    write->target = entry;
    struct stat status;
    int readable = open_regular(directory, entry, error);
    if (readable < 0) {
      return refuse(*error, "");
    }
    if (fstat(readable, &status) != 0 ||
        drive.unreadable.count(FileId{status.st_dev, status.st_ino}) != 0) {
      close(readable);
      return refuse(DOS_READ_FAULT, "the old file could not be read, so it is kept");
    }
    close(readable);
    write->permissions = status.st_mode & 07777;  // a replaced file keeps its own
  }
  const mode_t permissions = write->permissions;
  for (int attempt = 0; attempt < 100 && write->descriptor < 0; ++attempt) {
    write->temporary = temporary_name();
    write->descriptor = openat(directory, write->temporary.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (write->descriptor < 0 && errno != EEXIST) {
      break;
    }
  }
  if (write->descriptor < 0 || !give_permissions(write->descriptor, permissions)) {
    if (write->descriptor < 0) write->temporary.clear();  // none was made
    return refuse(host_failure(errno, true), "");
  }
  return true;
}

bool drive_finish_write(DriveWrite* write, int* error) {
  struct stat status;
  bool replaced = false;
  if (entry_status(write->directory, write->target, &status) &&
      (!S_ISREG(status.st_mode) || drive.unreadable.count(FileId{status.st_dev, status.st_ino}))) {
    *error = DOS_ACCESS_DENIED;  // became a link or a directory, or failed a read meanwhile
    drive_say_failure(write->shown, true, "no longer a regular file the drive may replace");
  } else if (renameat(write->directory, write->temporary.c_str(), write->directory,
                      write->target.c_str()) == 0) {
    replaced = true;
    write->temporary.clear();
  } else {
    *error = dos_error_from_host(errno, true);
    drive_say_failure(write->shown, true, std::strerror(errno));
  }
  drive_abandon_write(write);
  return replaced;
}

void drive_abandon_write(DriveWrite* write) {
  if (write->directory < 0) {
    return;
  }
  if (write->descriptor >= 0) {
    close(write->descriptor);
  }
  if (!write->temporary.empty()) {
    unlinkat(write->directory, write->temporary.c_str(), 0);
  }
  unlock_directory(write->directory);
  release_directory(write->directory);
  *write = DriveWrite{};
}

void drive_note_read_failure(int descriptor) {
  struct stat status;
  if (fstat(descriptor, &status) == 0) {
    drive.unreadable.insert(FileId{status.st_dev, status.st_ino});
  }
}
