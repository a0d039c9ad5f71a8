// What the benchmarks share: a machine that keeps quiet, a game directory of their own with
// the packed font and images beside courses made for the measurement, and medians. A
// benchmark that runs a part of the game starts and ends it with the program's own start_up
// and shut_down (flow/program.h), inside machine_run, whose argv[0] names the program's
// directory.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "flow/program.h"
#include "graphics/palette.h"
#include "platform/face/cpu.h"
#include "platform/face/dos.h"
#include "platform/face/pc98.h"
#include "platform/machine.h"
#include "race/course_map.h"
#include "race/race.h"

namespace bench {

inline MachineConfig quiet_config(const std::string& drive_root) {
  MachineConfig config;
  config.drive_root = drive_root;
  config.host_stdout = nullptr;
  config.host_stderr = nullptr;
  return config;
}

// One course row of 40 columns: walls at both edges and eleven objects between them, so that
// a row step brings more objects than the free slots can take and every slot stays in use.
// The skier runs straight down the middle (world x 320) with a still mouse, so nothing here
// covers x = 320 below the banners' height: the walls reach away from the middle, and the
// wide banner over it hangs above the skier's head. Near the skier the banners and the inner
// walls fill much of the picture.
inline std::string dense_row() {
  std::string row(40, ' ');
  const struct {
    int column;
    char kind;
  } Objects[] = {
      {0, 'A'},  {4, 'Q'},  {8, 'R'},  {12, 'E'}, {16, 'A'}, {19, 'I'}, {20, 'K'},
      {22, 'C'}, {26, 'G'}, {30, 'R'}, {34, 'Q'}, {37, 'S'}, {39, 'C'},
  };
  for (const auto& object : Objects) row[object.column] = object.kind;
  return row;
}

// `rows` dense rows under a title line, with DOS line ends.
inline void write_dense_course(const std::filesystem::path& file, const char* title, int rows) {
  std::ofstream out(file, std::ios::binary);
  out << title << "\r\n";
  const std::string row = dense_row();
  for (int i = 0; i < rows; ++i) out << row << "\r\n";
}

constexpr int DENSE_ROWS = 400;
constexpr int LONG_ROWS = 2000;

// A game directory of the benchmark's own in the temporary directory, gone when it ends: the
// packed data files of the build, DENSE.MAP and LONG.MAP, and a course index of the two in
// that order (the course selection's first and second course).
class GameDirectory {
 public:
  GameDirectory() {
    namespace fs = std::filesystem;
    path_ = fs::temp_directory_path() / ("talmorix-bench-" + std::to_string(::getpid()));
    fs::create_directories(path_);
    for (const char* file : {"TALMORIX.FNT", "TALMORIX.C64"}) {
      fs::copy_file(fs::path(TALMORIX_DATA_DIR) / file, path_ / file,
                    fs::copy_options::overwrite_existing);
    }
    write_dense_course(path_ / "DENSE.MAP", "DENSE TEST RUN", DENSE_ROWS);
    write_dense_course(path_ / "LONG.MAP", "LONG TEST RUN", LONG_ROWS);
    std::ofstream(path_ / "TALMORIX.PRF", std::ios::binary) << "DENSE.MAP\r\nLONG.MAP\r\n";
  }
  ~GameDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

inline const GameDirectory& game_directory() {
  static const GameDirectory directory;
  return directory;
}

// Whether the title screen stands complete: its palette written in full, the graphics shown.
// Its text follows the palette's last port write in plain stores, which are no safe points:
// a retrace that finds the palette complete finds the text written too.
inline bool title_complete() {
  const PaletteState& palette = pc98().palette;
  for (int i = 0; i < 16; ++i) {
    if (palette.green[i] != TitlePalette[i].green || palette.red[i] != TitlePalette[i].red ||
        palette.blue[i] != TitlePalette[i].blue) {
      return false;
    }
  }
  return pc98().graphics.shown;
}

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace bench
