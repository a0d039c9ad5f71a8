// The settings file: its place, its lines read over the options, its text written.
#include "host/options/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "host/options/escaped_text.h"

namespace fs = std::filesystem;

namespace {

std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A file descriptor closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a file";
}

std::string system_error(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// The file that `path` names once its symbolic links are followed, as far as they go: the
// link's own target where that is not there yet. "" with `problem` for a loop of links.
std::string link_target(const std::string& path, std::string& problem) {
  fs::path target = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(target, error))) return target.string();
    fs::path next = fs::read_symlink(target, error);
    if (error) {
      problem = "cannot follow the link " + escaped(target.string()) + ": " + error.message();
      return "";
    }
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  problem = escaped(path) + ": " + std::strerror(ELOOP);
  return "";
}

// A new file beside `target`, hidden, of this writer's own: O_EXCL makes sure no other writer
// has it. Its mode is what the umask leaves of 0666, as for any new file.
int open_fresh(const fs::path& target, std::string& fresh) {
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fresh = (target.parent_path() / ("." + target.filename().string() + "." +
                                     std::to_string(getpid()) + "." + std::to_string(++serial)))
                .string();
    int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool write_whole(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

}  // namespace

std::string settings_path(const Environment& environment) {
  std::string config = config_home(environment);
  return config.empty() ? "" : (fs::path(config) / "talmorix" / "talmorix.conf").string();
}

void read_settings(const std::string& text, const std::string& path, HostOptions& options,
                   std::vector<std::string>& problems) {
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    std::string content = trimmed(line.substr(0, line.find('#')));
    if (content.empty()) continue;
    size_t equals = content.find('=');
    std::string problem;
    if (equals == std::string::npos) {
      problem = "no '=' between a name and a value";
    } else {
      problem = take_setting(trimmed(content.substr(0, equals)),
                             trimmed(content.substr(equals + 1)), options);
    }
    if (!problem.empty()) {
      std::string message = escaped(path);
      message += ":" + std::to_string(number) + ": ";
      message += problem;
      message += "; the line is ignored";
      problems.push_back(message);
    }
  }
}

std::string settings_text(const HostOptions& options) {
  std::string text =
      "# Talmorix settings: a player's taste, read when the game opens its window. An option\n"
      "# given on the command line wins over its line here. One setting a line, NAME = VALUE;\n"
      "# '#' starts a comment. talmorix --save-settings writes this file from its run.\n";
  for (const TasteSetting& setting : taste_settings(options)) {
    text += "\n# ";
    text += setting.about;
    text += setting.value.empty() ? "\n# " : "\n";
    text += setting.name;
    text += " =";
    if (!setting.value.empty()) text += " " + setting.value;
    text += "\n";
  }
  return text;
}

std::string read_settings_file(const std::string& path, SettingsFile& file, size_t most_bytes) {
  file = SettingsFile{};
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer that never comes.
  Descriptor in(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (in.get() < 0) {
    if (errno == ENOENT) return "";
    return system_error("cannot read", errno);
  }
  struct stat status {};
  if (fstat(in.get(), &status) != 0) return system_error("cannot read", errno);
  if (!S_ISREG(status.st_mode))
    return std::string(kind_of(status.st_mode)) + ", not a regular file";
  std::string too_large = "larger than " + std::to_string(most_bytes) + " bytes";
  if (static_cast<unsigned long long>(status.st_size) > most_bytes) return too_large;
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(in.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return system_error("cannot read", errno);
    if (got == 0) break;
    text.append(buffer, static_cast<size_t>(got));
    if (text.size() > most_bytes) return too_large;  // it grew while it was read
  }
  file.found = true;
  file.text = std::move(text);
  file.mode = status.st_mode & 07777;
  file.owner = status.st_uid;
  file.group = status.st_gid;
  return "";
}

std::string updated_settings_text(const std::string& old_text, const HostOptions& options) {
  std::vector<std::string> lines;  // each with its line end, the last perhaps without
  for (size_t at = 0; at < old_text.size();) {
    size_t end = old_text.find('\n', at);
    end = end == std::string::npos ? old_text.size() : end + 1;
    lines.push_back(old_text.substr(at, end - at));
    at = end;
  }
  std::string appended;
  for (const TasteSetting& setting : taste_settings(options)) {
    if (!setting.given) continue;
    // A value that the file cannot name (an n the setting does not take) leaves the setting
    // to its default, as the fresh file writes it.
    const std::string assignment = setting.value.empty() ? "# " + setting.name + " ="
                                                         : setting.name + " = " + setting.value;
    bool set = false;
    for (std::string& line : lines) {
      const size_t hash = line.find('#');
      const std::string content = line.substr(0, hash);
      const size_t equals = content.find('=');
      if (equals == std::string::npos || trimmed(content.substr(0, equals)) != setting.name) {
        continue;
      }
      std::string changed = line.substr(0, line.find_first_not_of(" \t")) + assignment;
      if (hash != std::string::npos) {
        // The comment after the value, with the blanks before it.
        const size_t blanks = content.find_last_not_of(" \t") + 1;
        changed += hash > blanks ? line.substr(blanks) : " " + line.substr(hash);
      } else if (line.ends_with("\r\n")) {
        changed += "\r\n";
      } else if (line.ends_with("\n")) {
        changed += "\n";
      }
      line = changed;
      set = true;
    }
    if (set || setting.value.empty()) continue;
    // The commented line that a fresh file holds for a setting at its default.
    const std::string placeholder = "# " + setting.name + " =";
    for (std::string& line : lines) {
      if (trimmed(line.substr(0, line.find('\n'))) != placeholder) continue;
      line = setting.name + " = " + setting.value + (line.ends_with("\r\n") ? "\r\n" : "\n");
      set = true;
      break;
    }
    if (!set) appended += assignment + "\n";
  }
  std::string text;
  for (const std::string& line : lines) text += line;
  if (!appended.empty() && !text.empty() && !text.ends_with("\n")) text += "\n";
  return text + appended;
}

std::string write_settings(const std::string& path, const HostOptions& options) {
  if (path.empty()) {
    return "no place for the settings file (neither XDG_CONFIG_HOME nor HOME is set)";
  }
  std::string problem;
  // MENDED M18: a link in place of the file (a player's dotfiles) was replaced by a file of the
  // default mode; the file it names is the one written now, and it keeps its mode.
  const fs::path target = link_target(path, problem);
  if (target.empty()) return problem;
  const fs::path directory = target.has_parent_path() ? target.parent_path() : ".";
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) {
    return "cannot make " + escaped(directory.string()) + " for the settings: " + error.message();
  }
  // MENDED M17: two saves at once wrote the same talmorix.conf.new, so one failed or the file
  // mixed the two runs' values; each writer now has a file of its own, and the directory's
  // lock holds the other off from the read of the old file to the rename of the new one.
  Descriptor lock(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (lock.get() < 0 || flock(lock.get(), LOCK_EX) != 0) {
    return "cannot lock " + escaped(directory.string()) +
           " for the settings: " + std::strerror(errno);
  }
  SettingsFile old;
  if (std::string why = read_settings_file(target, old); !why.empty()) {
    std::string named = escaped(path);
    if (target != path) named += " (a link to " + escaped(target.string()) + ")";
    return named + ": " + why + "; it is left as it is";
  }
  // MENDED M16: the save wrote every setting from its run, so a headless run (which reads no
  // file) put back the defaults of all those it was not given, and comments were lost.
  const std::string text = old.found ? updated_settings_text(old.text, options)
                                     : settings_text(options);
  std::string fresh;
  Descriptor out(open_fresh(target, fresh));
  if (out.get() < 0) return "cannot write " + escaped(fresh) + ": " + std::strerror(errno);
  bool written = write_whole(out.get(), text);
  if (written && old.found) {
    if (old.owner != geteuid() || old.group != getegid()) {
      // Root saving a player's file leaves it the player's; anyone else cannot, and need not.
      [[maybe_unused]] int ignored = fchown(out.get(), old.owner, old.group);
    }
    written = fchmod(out.get(), old.mode) == 0;
  }
  written = written && fsync(out.get()) == 0;
  int failure = errno;
  if (written && std::rename(fresh.c_str(), target.c_str()) != 0) {
    written = false;
    failure = errno;
  }
  if (!written) {
    ::unlink(fresh.c_str());
    return "cannot write " + escaped(target.string()) + ": " + std::strerror(failure);
  }
  fsync(lock.get());  // the rename itself, kept through a crash
  return "";
}

OptionsResult options_for_run(int argc, const char* const* argv, const HostOptions& defaults,
                              const std::string& path, HostOptions& options,
                              std::vector<std::string>& problems) {
  OptionsResult result = parse_options(argc, argv, defaults, options);
  if (result.outcome != OptionsOutcome::run || options.headless || path.empty()) return result;
  // MENDED M15: the file was opened as it came, so a FIFO held the start for ever, a link to
  // /dev/zero was read on past 2 GB and a directory was passed over without a word.
  SettingsFile file;
  if (std::string why = read_settings_file(path, file); !why.empty()) {
    problems.push_back(escaped(path) + ": " + why + "; the settings are not read");
    return result;
  }
  if (!file.found) return result;  // a file that is not there is no problem
  HostOptions base = defaults;
  read_settings(file.text, path, base, problems);
  return parse_options(argc, argv, base, options);
}
