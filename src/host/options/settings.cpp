// The settings file: its place, its lines read over the options, its text written.
#include "host/options/settings.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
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
      std::string message = path;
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

std::string write_settings(const std::string& path, const HostOptions& options) {
  if (path.empty()) return "no place for the settings file (neither XDG_CONFIG_HOME nor HOME)";
  std::error_code error;
  fs::path file(path);
  fs::create_directories(file.parent_path(), error);
  if (error) {
    return "cannot make " + file.parent_path().string() + " for the settings: " + error.message();
  }
  const std::string fresh = path + ".new";
  FILE* out = std::fopen(fresh.c_str(), "wb");
  if (out == nullptr) return "cannot write " + fresh + ": " + std::strerror(errno);
  const std::string text = settings_text(options);
  bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  int failure = errno;
  if (std::fclose(out) != 0 && written) {
    written = false;
    failure = errno;
  }
  if (written && std::rename(fresh.c_str(), path.c_str()) != 0) {
    written = false;
    failure = errno;
  }
  if (!written) {
    std::remove(fresh.c_str());
    return "cannot write " + path + ": " + std::strerror(failure);
  }
  return "";
}

OptionsResult options_for_run(int argc, const char* const* argv, const HostOptions& defaults,
                              const std::string& path, HostOptions& options,
                              std::vector<std::string>& problems) {
  OptionsResult result = parse_options(argc, argv, defaults, options);
  if (result.outcome != OptionsOutcome::run || options.headless || path.empty()) return result;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // A file that is not there is no problem; one that is there and cannot be read is.
    std::error_code error;
    if (fs::exists(path, error))
      problems.push_back("cannot read " + path + ": " + std::strerror(errno));
    return result;
  }
  std::ostringstream text;
  text << in.rdbuf();
  HostOptions base = defaults;
  read_settings(text.str(), path, base, problems);
  return parse_options(argc, argv, base, options);
}
