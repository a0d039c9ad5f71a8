// The XDG directories of the player, from the environment and user-dirs.dirs.
#include "host/options/user_directories.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A variable that is set, not empty and (for a directory the rules name) absolute.
const char* absolute_value(const Environment& environment, const char* name) {
  const char* value = environment(name);
  // A relative value such as "data" gives nullptr just as an unset one does, and so does an empty
  // one, whose first character is the terminator.
  return value != nullptr && value[0] == '/' ? value : nullptr;
}

// Unlike absolute_value, this lets a relative path through; HOME is read this way.
const char* set_value(const Environment& environment, const char* name) {
  const char* value = environment(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

std::string home_or(const Environment& environment, const char* variable, const char* under) {
  if (const char* value = absolute_value(environment, variable)) return value;
  // The path join adds a slash only where one is needed: HOME=/home/p and .config give
  // /home/p/.config.
  if (const char* home = set_value(environment, "HOME")) return (fs::path(home) / under).string();
  return "";
}

// The value of `XDG_PICTURES_DIR="..."` in user-dirs.dirs: a path that is absolute or
// starts with $HOME/, in double quotes; "" for none.
std::string user_dirs_pictures(const std::string& file, const Environment& environment) {
  // A file that cannot be opened yields no lines, so the result is "" and the caller falls back to
  // HOME.
  std::ifstream in(file);
  const std::string key = "XDG_PICTURES_DIR=\"";
  for (std::string line; std::getline(in, line);) {
    // The key must start at column 0, which passes over commented lines; the first line that
    // matches decides the answer.
    if (line.rfind(key, 0) != 0) continue;
    size_t end = line.find('"', key.size());
    if (end == std::string::npos) return "";
    std::string value = line.substr(key.size(), end - key.size());
    if (value.rfind("$HOME", 0) == 0) {
      const char* home = set_value(environment, "HOME");
      if (home == nullptr) return "";
      // 5 is the length of "$HOME": with HOME=/home/p, "$HOME/Pictures" becomes /home/p/Pictures.
      value = home + value.substr(5);
    }
    return value.empty() || value[0] != '/' ? "" : value;
  }
  return "";
}

}  // namespace

Environment process_environment() {
  return [](const char* name) -> const char* { return std::getenv(name); };
}

std::string data_home(const Environment& environment) {
  return home_or(environment, "XDG_DATA_HOME", ".local/share");
}

std::string runs_directory(const Environment& environment) {
  const std::string data = data_home(environment);
  // Without the test for empty, the join would give the relative path talmorix/runs.
  return data.empty() ? "" : (fs::path(data) / "talmorix" / "runs").string();
}

std::string config_home(const Environment& environment) {
  return home_or(environment, "XDG_CONFIG_HOME", ".config");
}

std::string pictures_directory(const Environment& environment) {
  if (const char* pictures = absolute_value(environment, "XDG_PICTURES_DIR")) return pictures;
  // An empty config home would otherwise turn the name into /user-dirs.dirs, at the root.
  if (std::string config = config_home(environment); !config.empty()) {
    std::string pictures = user_dirs_pictures(config + "/user-dirs.dirs", environment);
    if (!pictures.empty()) return pictures;
  }
  if (const char* home = set_value(environment, "HOME")) return home;
  return "";
}
