/*
 * Runs the game inside the test process and gives tests the files to run it on and the checks to
 * judge what it leaves. A run resets the machine on one game directory, attaches the hooks, calls
 * the game's main and collects its status and both output streams. The machine state and hooks
 * belong to the process, so runs go one after another. Scripted runs parse their text first and
 * reach the machine only if that succeeds. The remaining helpers read the results back from disk,
 * reporting a fault as text and "" for none.
 */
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

// The stream is flushed and rewound because the text is read back through the same handle that
// took the writes. Closing it also deletes the temporary file, so each stream can be taken once.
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
  // The reset comes before the hooks are attached and the player is powered on, so both meet the
  // machine of this run.
  machine_reset(config);
  machine_set_hooks(hooks);
  if (player != nullptr) player->power_on();
  GameRun result;
  result.status = machine_run(talmorix_main, 0, nullptr);
  // The hooks are often locals of the caller; detaching them here keeps the machine from holding a
  // dangling pointer after the return.
  machine_set_hooks(nullptr);
  result.out = take_text(config.host_stdout);
  result.err = take_text(config.host_stderr);
  return result;
}

bool printable(char c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

fs::path build_directory() { return fs::path(TALMORIX_BINARY_DIR); }

fs::path fresh_directory(const std::string& what) {
  // The process id keeps test processes running side by side apart. Within one process, the same
  // `what` names the same directory, and a second call wipes the first one's files.
  fs::path dir = fs::temp_directory_path() /
                 ("talmorix-" + what + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

namespace {

// Score files already in `dir` stay, since only the index and the maps are copied over.
void copy_courses(const fs::path& from, const fs::path& dir) {
  fs::copy_file(from / "TALMORIX.PRF", dir / "TALMORIX.PRF", fs::copy_options::overwrite_existing);
  for (const auto& entry : fs::directory_iterator(from)) {
    if (entry.path().extension() == ".MAP")
      fs::copy_file(entry.path(), dir / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
  }
}

void copy_pictures(const fs::path& dir) {
  for (const char* name : {"TALMORIX.FNT", "TALMORIX.C64"}) {
    fs::copy_file(build_directory() / name, dir / name, fs::copy_options::overwrite_existing);
  }
}

}  // namespace

fs::path test_courses_directory() { return fs::path(TALMORIX_SOURCE_DIR) / "tests/data/courses"; }

void copy_game_data(const fs::path& dir) {
  copy_pictures(dir);
  copy_courses(test_courses_directory(), dir);
}

void copy_shipped_game_data(const fs::path& dir) {
  copy_pictures(dir);
  copy_courses(build_directory(), dir);
}

std::vector<std::string> shipped_maps() {
  std::vector<std::string> maps;
  std::istringstream index(read_file(build_directory() / "TALMORIX.PRF"));
  for (std::string line; std::getline(index, line);) {
    // getline leaves the CR of a DOS line ending, so "BUNNY.MAP\r" becomes "BUNNY.MAP"; a line of
    // CR alone becomes empty and is skipped below.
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

// A missing file reads as "", just like an empty one; a caller that must tell them apart also asks
// fs::exists.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Passes no ScriptPlayer, so power_on is not called here, even when the hooks happen to be one.
GameRun run_game(const fs::path& dir, HostHooks* player, unsigned memory_kb) {
  return run(dir, player, nullptr, memory_kb);
}

namespace {

// The script's hooks, and after them at every retrace a watcher's.
class Watched : public HostHooks {
 public:
  Watched(ScriptPlayer& player, HostHooks& watcher) : player_(player), watcher_(watcher) {}
  void on_retrace(uint64_t k) override {
    // The script acts first, so the watcher sees each retrace with the script's input for it
    // already handled.
    player_.on_retrace(k);
    watcher_.on_retrace(k);
  }
  void on_mouse_tick(uint64_t j) override { player_.on_mouse_tick(j); }
  void wait_until(double t) override { player_.wait_until(t); }

 private:
  // Both are borrowed and must outlive the run.
  ScriptPlayer& player_;
  HostHooks& watcher_;
};

}  // namespace

GameRun run_game_script(const fs::path& dir, const std::string& script, unsigned memory_kb) {
  return run_game_script_watched(dir, script, nullptr, memory_kb);
}

GameRun run_game_script_watched(const fs::path& dir, const std::string& script, HostHooks* watcher,
                                unsigned memory_kb) {
  Script parsed;
  std::string error;
  // On a parse error the machine is left untouched and the reason is returned in `err`.
  if (!parse_script(script, parsed, error)) {
    GameRun bad;
    bad.err = "bad script: " + error;
    return bad;
  }
  ScriptPlayer player(std::move(parsed), nullptr, true);
  if (watcher == nullptr) return run(dir, &player, &player, memory_kb);
  Watched hooks(player, *watcher);
  return run(dir, &hooks, &player, memory_kb);
}

std::string documented_par(const std::string& map) {
  std::istringstream doc(read_file(fs::path(TALMORIX_SOURCE_DIR) / "docs" / "courses.md"));
  // The closing backtick makes the match exact, so a name that merely begins like `map` does not
  // fit.
  const std::string cell = "| `" + map + "` |";
  for (std::string line; std::getline(doc, line);) {
    if (line.rfind(cell, 0) != 0) continue;
    // | `FILE` | TITLE | ROWS | PAR | what makes it hard |
    std::vector<std::string> cells;
    std::istringstream row(line);
    for (std::string part; std::getline(row, part, '|');) {
      size_t from = part.find_first_not_of(' '), to = part.find_last_not_of(' ');
      cells.push_back(from == std::string::npos ? "" : part.substr(from, to - from + 1));
    }
    // The row starts with '|', so cells[0] is empty: "| `A.MAP` | T | 60 | 35 | x |" puts the par,
    // 35, in cells[4].
    return cells.size() > 4 ? cells[4] : "";
  }
  return "";
}

std::string score_file_fault(const std::string& bytes) {
  size_t at = 0;
  // Starting below zero lets a first key of 0 pass; equal keys in a row pass too.
  long previous_key = -1;
  for (int row = 1; row <= 10; ++row) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) return "row " + std::to_string(row) + " is missing or unended";
    std::string line = bytes.substr(at, end - at);
    at = end + 2;
    std::string where = "row " + std::to_string(row) + " '" + line + "': ";
    // Ten for the name, a blank, five for the key, a blank, then one to eight for the date: 18 to
    // 25. Checked first, as the fixed columns below rely on it.
    if (line.size() < 18 || line.size() > 25) return where + "wrong length";
    for (char c : line) {
      if (!printable(c)) return where + "a byte that is not printable";
    }
    if (line[10] != ' ' || line[16] != ' ') return where + "no blank after the name or the key";
    std::string key = line.substr(11, 5);
    // " 1234" passes with digits at 1, while "12 34" and five blanks fail. What remains is one to
    // five digits, which stol can always convert.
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
