// A shot's three files: the PNG of the picture, the dump of text VRAM and the readable text.
//
// MENDED M21: a shot used to open NAME.png, NAME.tvram and NAME.txt for writing whatever they
// were: `shot notes` emptied the player's notes.txt, a symbolic link in place of a name was
// followed, and a full disk left empty or cut files behind. Now each file is written whole
// under a name of its own beside the place it goes, and only put in place when all three
// are whole; a name already there is replaced only when it holds an earlier shot, and never
// through a link.
#include "host/picture/shot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

#include "host/picture/screen_text.h"
#include "platform/machine.h"

namespace {

constexpr int TEXT_CELLS = 2000;
constexpr int TEXT_ROWS = 25;
constexpr const char* Extensions[] = {".png", ".tvram", ".txt"};
// The longest text a screen gives: 80 cells of a row, each a few UTF-8 characters at most.
constexpr off_t MOST_TEXT_BYTES = 64 * 1024;

// A name of the writer's own beside `path`, hidden, made here (so that no link or file of
// anyone else is behind it), or "" with `error` set.
std::string make_unfinished(const std::string& path, int& error) {
  static std::atomic<unsigned> serial{0};
  std::filesystem::path target(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "." + target.filename().string() + ".unfinished-" +
                       std::to_string(getpid()) + "-" + std::to_string(serial++);
    std::string unfinished = (target.parent_path() / name).string();
    int fd = open(unfinished.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      return unfinished;
    }
    if (errno != EEXIST) break;
  }
  error = errno;
  return "";
}

// `bytes` into the file just made at `path`, to its end; errno of the first failure or 0.
int fill(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  for (size_t at = 0; at < bytes.size() && error == 0;) {
    ssize_t wrote = write(fd, bytes.data() + at, bytes.size() - at);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      error = wrote < 0 ? errno : EIO;
    } else {
      at += static_cast<size_t>(wrote);
    }
  }
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

bool reads_whole(int fd, void* into, size_t size) {
  auto* bytes = static_cast<uint8_t*>(into);
  for (size_t at = 0; at < size;) {
    ssize_t got = read(fd, bytes + at, size - at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += static_cast<size_t>(got);
  }
  return true;
}

uint32_t big_endian(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// A picture as a shot writes one: the signature, the header of a 640 x 400 8-bit RGB picture,
// picture data and the end, no other chunk (a painting program adds its own), and nothing
// after the end.
bool is_shot_picture(int fd, off_t size) {
  static const uint8_t Start[] = {0x89, 'P', 'N', 'G',  '\r', '\n', 0x1A, '\n', 0, 0,
                                  0,    13,  'I', 'H',  'D',  'R',  0,    0,    2, 0x80,
                                  0,    0,   1,   0x90, 8,    2,    0,    0,    0};
  uint8_t start[sizeof Start];
  if (!reads_whole(fd, start, sizeof start) || std::memcmp(start, Start, sizeof Start) != 0) {
    return false;
  }
  off_t at = sizeof Start + 4;  // past the header's CRC
  for (bool data = false;;) {
    uint8_t head[8];
    if (lseek(fd, at, SEEK_SET) != at || !reads_whole(fd, head, sizeof head)) return false;
    const off_t length = big_endian(head);
    if (std::memcmp(head + 4, "IEND", 4) == 0) return data && length == 0 && at + 12 == size;
    if (std::memcmp(head + 4, "IDAT", 4) != 0) return false;
    data = true;
    at += 12 + length;
    if (at > size) return false;
  }
}

// What the file at `path` is, as a shot's file: absent, or a regular file (its descriptor
// open for reading and its size), or something else (a link, a directory, a device).
struct Found {
  bool absent = false;
  bool regular = false;
  int fd = -1;
  off_t size = 0;
  int error = 0;
  ~Found() {
    if (fd >= 0) close(fd);
  }
};

void look_at(const std::string& path, Found& found) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    found.absent = errno == ENOENT;
    found.error = errno;
    return;
  }
  if (!S_ISREG(status.st_mode)) return;
  found.fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  found.regular = found.fd >= 0;
  found.size = status.st_size;
}

// A text as screen_text() gives one: its 25 lines, the last one ended.
bool is_shot_text(int fd, off_t size) {
  if (size > MOST_TEXT_BYTES || size < TEXT_ROWS) return false;
  std::string text(static_cast<size_t>(size), '\0');
  if (!reads_whole(fd, text.data(), text.size())) return false;
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines == TEXT_ROWS && text.back() == '\n';
}

// A file to be put in place at `path`: its bytes are first written under `unfinished`.
struct Part {
  std::string path;
  std::string unfinished;
  bool replaces = false;  // an earlier shot's file is there
  bool placed = false;
};

// `part` at its path: a rename over an earlier shot's file, else a link that fails where a
// file has appeared meanwhile (a rename, once more looked at, where the file system has no
// links). A rename never follows a link at its target.
std::string place(Part& part) {
  if (part.replaces) {
    if (std::rename(part.unfinished.c_str(), part.path.c_str()) != 0) {
      return cannot_write(part.path, errno);
    }
  } else if (link(part.unfinished.c_str(), part.path.c_str()) == 0) {
    unlink(part.unfinished.c_str());
  } else {
    if (errno == EEXIST) return part.path + " appeared while the shot was written";
    Found found;
    look_at(part.path, found);
    if (!found.absent) return part.path + " appeared while the shot was written";
    if (std::rename(part.unfinished.c_str(), part.path.c_str()) != 0) {
      return cannot_write(part.path, errno);
    }
  }
  part.placed = true;
  return "";
}

// Writes the parts' bytes through `write_part` (which returns "" or what went wrong), then
// puts them all in place; on any failure nothing of theirs is left, and no file that was
// there is changed.
template <typename WritePart>
std::string write_parts(std::vector<Part>& parts, WritePart write_part) {
  std::string problem;
  for (size_t i = 0; i < parts.size() && problem.empty(); ++i) {
    int error = 0;
    parts[i].unfinished = make_unfinished(parts[i].path, error);
    if (parts[i].unfinished.empty()) {
      problem = cannot_write(parts[i].path, error);
    } else if (problem = write_part(i); !problem.empty()) {
      // The message names the file the player asked for, not the writer's own name.
      for (size_t at; (at = problem.find(parts[i].unfinished)) != std::string::npos;) {
        problem.replace(at, parts[i].unfinished.size(), parts[i].path);
      }
    }
  }
  for (size_t i = 0; i < parts.size() && problem.empty(); ++i) problem = place(parts[i]);
  if (!problem.empty()) {
    for (Part& part : parts) {
      if (!part.unfinished.empty() && !part.placed) unlink(part.unfinished.c_str());
      if (part.placed && !part.replaces) unlink(part.path.c_str());
    }
  }
  return problem;
}

// "" when the shot may be written: each of its files absent, or all that are there an
// earlier shot's (NAME.png a shot's picture beside NAME.tvram of a dump's size, and NAME.txt,
// if there, a screen's text). Else why not.
std::string may_write_shot(std::vector<Part>& parts) {
  Found png, tvram, txt;
  Found* found[] = {&png, &tvram, &txt};
  const std::string* there = nullptr;  // the first file that is there
  for (size_t i = 0; i < std::size(found) && i < parts.size(); ++i) {
    look_at(parts[i].path, *found[i]);
    if (found[i]->absent) continue;
    if (!found[i]->regular) {
      return parts[i].path + " is there already and is not a plain file (" +
             (found[i]->error != 0 ? std::strerror(found[i]->error) : "a link or a directory") +
             "): the shot is not written";
    }
    parts[i].replaces = true;
    if (there == nullptr) there = &parts[i].path;
  }
  if (there == nullptr) return "";
  bool earlier_shot = png.regular && is_shot_picture(png.fd, png.size) && tvram.regular &&
                      tvram.size == TVRAM_DUMP_BYTES &&
                      (txt.absent || is_shot_text(txt.fd, txt.size));
  if (earlier_shot) return "";
  return *there + " is there already and is no shot's: the shot is not written";
}

}  // namespace

std::string cannot_write(const std::string& path, int error) {
  return "cannot write " + path + ": " + std::strerror(error);
}

std::string tvram_dump() {
  const TextState& text = pc98().text;
  std::string bytes;
  bytes.reserve(TVRAM_DUMP_BYTES);
  for (const uint16_t* words : {text.cells, text.attributes}) {
    for (int i = 0; i < TEXT_CELLS; ++i) {
      bytes += static_cast<char>(words[i] & 0xFF);
      bytes += static_cast<char>(words[i] >> 8);
    }
  }
  return bytes;
}

std::string print_screen_directory(const std::string& shots, bool shots_given,
                                   const Environment& environment) {
  if (shots_given) return shots;
  std::string pictures = pictures_directory(environment);
  return pictures.empty() ? "." : pictures;
}

std::string write_numbered_shot(const std::string& directory, Monitor& monitor, std::string& stem,
                                std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) return "cannot make the directory " + directory + ": " + error.message();
  std::vector<uint32_t> pixels(MONITOR_PIXELS);
  monitor.draw(pixels.data());
  for (int number = 1; number < 10000; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "talmorix-%03d", number);
    std::filesystem::path file = std::filesystem::path(directory) / (std::string(name) + ".png");
    // A dangling link is a name taken as well.
    Found found;
    look_at(file.string(), found);
    if (!found.absent) continue;
    stem = name;
    path = std::filesystem::absolute(file, error).string();
    std::vector<Part> parts(1);
    parts[0].path = path;
    std::string problem = write_parts(parts, [&](size_t) {
      return write_png(parts[0].unfinished, pixels.data(), MONITOR_WIDTH, MONITOR_HEIGHT);
    });
    // Another copy took the number meanwhile: the next one is free.
    if (problem.find(" appeared while") != std::string::npos) continue;
    return problem;
  }
  return "no free shot name in " + directory;
}

std::string write_shot(const std::string& directory, const std::string& name, Monitor& monitor) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) return "cannot make the directory " + directory + ": " + error.message();
  std::string base = (std::filesystem::path(directory) / name).string();
  std::vector<Part> parts(std::size(Extensions));
  for (size_t i = 0; i < std::size(Extensions); ++i) parts[i].path = base + Extensions[i];
  if (std::string refused = may_write_shot(parts); !refused.empty()) return refused;

  std::vector<uint32_t> pixels(MONITOR_PIXELS);
  monitor.draw(pixels.data());
  return write_parts(parts, [&](size_t i) -> std::string {
    int failure = 0;
    switch (i) {
      case 0: return write_png(parts[0].unfinished, pixels.data(), MONITOR_WIDTH, MONITOR_HEIGHT);
      case 1: failure = fill(parts[1].unfinished, tvram_dump()); break;
      default: failure = fill(parts[2].unfinished, screen_text()); break;
    }
    return failure == 0 ? "" : cannot_write(parts[i].path, failure);
  });
}
