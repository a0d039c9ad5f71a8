#include "scenarios/game_run.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "flow/program.h"
#include "host/script/script.h"
#include "host/script/script_player.h"

namespace fs = std::filesystem;

namespace {

std::string take_text(FILE* file) {
  std::string text;
  if (file == nullptr) return text;
  std::fflush(file);
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text += char(c);
  std::fclose(file);
  return text;
}

GameRun run(const fs::path& dir, HostHooks* hooks, ScriptPlayer* player, unsigned memory_kb) {
  MachineConfig config;
  config.drive_root = dir.string();
  config.date = DosDate{2026, 12, 24};
  config.memory_kb = memory_kb;
  config.host_stdout = std::tmpfile();
  config.host_stderr = std::tmpfile();
  machine_reset(config);
  machine_set_hooks(hooks);
  if (player != nullptr) player->power_on();
  GameRun result;
  result.status = machine_run(talmorix_main, 0, nullptr);
  machine_set_hooks(nullptr);
  result.out = take_text(config.host_stdout);
  result.err = take_text(config.host_stderr);
  return result;
}

bool printable(char c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

fs::path build_directory() { return fs::path(TALMORIX_BINARY_DIR); }

fs::path fresh_directory(const std::string& what) {
  fs::path dir = fs::temp_directory_path() /
                 ("talmorix-" + what + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void copy_game_data(const fs::path& dir) {
  for (const char* name : {"TALMORIX.FNT", "TALMORIX.C64", "TALMORIX.PRF"}) {
    fs::copy_file(build_directory() / name, dir / name, fs::copy_options::overwrite_existing);
  }
  for (const std::string& map : shipped_maps()) {
    fs::copy_file(build_directory() / map, dir / map, fs::copy_options::overwrite_existing);
  }
}

std::vector<std::string> shipped_maps() {
  std::vector<std::string> maps;
  std::istringstream index(read_file(build_directory() / "TALMORIX.PRF"));
  for (std::string line; std::getline(index, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    maps.push_back(line);
  }
  return maps;
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

GameRun run_game(const fs::path& dir, HostHooks* player, unsigned memory_kb) {
  return run(dir, player, nullptr, memory_kb);
}

GameRun run_game_script(const fs::path& dir, const std::string& script, unsigned memory_kb) {
  Script parsed;
  std::string error;
  if (!parse_script(script, parsed, error)) {
    GameRun bad;
    bad.err = "bad script: " + error;
    return bad;
  }
  ScriptPlayer player(std::move(parsed), nullptr, true);
  return run(dir, &player, &player, memory_kb);
}

std::string score_file_fault(const std::string& bytes) {
  size_t at = 0;
  long previous_key = -1;
  for (int row = 1; row <= 10; ++row) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) return "row " + std::to_string(row) + " is missing or unended";
    std::string line = bytes.substr(at, end - at);
    at = end + 2;
    std::string where = "row " + std::to_string(row) + " '" + line + "': ";
    if (line.size() < 18 || line.size() > 25) return where + "wrong length";
    for (char c : line) {
      if (!printable(c)) return where + "a byte that is not printable";
    }
    if (line[10] != ' ' || line[16] != ' ') return where + "no blank after the name or the key";
    std::string key = line.substr(11, 5);
    size_t digits = key.find_first_not_of(' ');
    if (digits == std::string::npos || key.find_first_not_of("0123456789", digits) != std::string::npos) {
      return where + "the key is not a right-aligned number";
    }
    long value = std::stol(key.substr(digits));
    if (value > 65535) return where + "the key does not fit 16 bits";
    if (value < previous_key) return where + "out of order";
    previous_key = value;
    if (line.substr(17).find(' ') != std::string::npos) return where + "a blank in the date";
  }
  if (at != bytes.size()) return "more than ten rows";
  return "";
}

std::vector<std::string> unfinished_files(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(".talmorix-", 0) == 0) names.push_back(name);
  }
  return names;
}
