// The game directory and the score directory on the host's file system.
#include "host/options/game_directory.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "host/options/escaped_text.h"

namespace fs = std::filesystem;

namespace {

bool same_name_any_case(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
    char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
    if (x != y) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// Whether `directory` holds `file`; nothing when it could not be listed (too many open files,
// no permission), which is no answer either way.
std::optional<bool> holds(const fs::path& directory, const char* file) {
  std::error_code error;
  fs::directory_iterator it(directory, error), end;
  for (; !error && it != end; it.increment(error)) {
    if (same_name_any_case(it->path().filename().string(), file)) return true;
  }
  if (error) return std::nullopt;
  return false;
}

const char* set_value(const Environment& environment, const char* name) {
  const char* value = environment(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

}  // namespace

std::vector<std::string> game_directory_candidates(const std::string& executable_dir) {
  std::vector<std::string> candidates{executable_dir};
  for (const char* data : {INSTALLED_DATA, PACKAGED_DATA}) {
    candidates.push_back((fs::path(executable_dir) / data).lexically_normal().string());
  }
  return candidates;
}

std::string default_game_directory(const std::string& executable_dir) {
  for (const std::string& candidate : game_directory_candidates(executable_dir)) {
    if (holds(candidate, GAME_MARK_FILE).value_or(false)) return candidate;
  }
  return executable_dir;
}

std::string missing_start_up_file(const std::string& directory) {
  // MENDED M13: a directory that could not be listed (too many open files) was taken for one
  // without the file, and the host said "no TALMORIX.FNT" of a directory that holds it. Only a
  // listing that went through tells a file missing; the drive says what else went wrong.
  for (const char* file : {GAME_MARK_FILE, "TALMORIX.C64"}) {
    if (!holds(directory, file).value_or(true)) return file;
  }
  return "";
}

std::string missing_data_hint(const std::string& file, const std::string& directory,
                              bool given_by_option, const std::vector<std::string>& searched) {
  std::string where;
  if (given_by_option) {
    where = "in " + escaped(directory) + " (the directory --data names)";
  } else {
    for (size_t i = 0; i < searched.size(); ++i) {
      where += (i == 0 ? "in " : i + 1 == searched.size() ? " or " : ", ") + escaped(searched[i]);
    }
  }
  return "talmorix: no " + file + " " + where +
         "; name the directory that holds the game's files with --data DIR";
}

std::string score_directory(bool game_directory_writable, const Environment& environment) {
  if (const char* chosen = set_value(environment, "TALMORIX_SCORES")) return chosen;
  if (game_directory_writable) return "";
  std::string data = data_home(environment);
  return data.empty() ? "" : (fs::path(data) / "talmorix").string();
}

bool directory_writable(const std::string& directory) {
  return access(directory.c_str(), W_OK | X_OK) == 0;
}

std::string score_overlay_for(const std::string& game_directory, const Environment& environment) {
  std::string overlay = score_directory(directory_writable(game_directory), environment);
  if (overlay.empty()) return "";
  std::error_code error;
  fs::create_directories(overlay, error);
  if (error || !fs::is_directory(overlay, error)) {
    std::fprintf(stderr, "talmorix: cannot make %s for the score files: %s; no score is saved\n",
                 escaped(overlay).c_str(), error ? error.message().c_str() : "not a directory");
  }
  return overlay;
}
