// A shot's three files: the PNG of the picture, the dump of text VRAM and the readable text.
#include "host/shot.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "host/screen_text.h"
#include "platform/machine.h"

namespace {

constexpr int TEXT_CELLS = 2000;

std::string write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return "cannot write " + path.string();
  return "";
}

}  // namespace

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

std::string write_shot(const std::string& directory, const std::string& name, Monitor& monitor) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) return "cannot make the directory " + directory + ": " + error.message();
  std::filesystem::path base = std::filesystem::path(directory) / name;

  std::vector<uint32_t> pixels(MONITOR_PIXELS);
  monitor.draw(pixels.data());
  std::string problem = write_png(base.string() + ".png", pixels.data(), MONITOR_WIDTH,
                                  MONITOR_HEIGHT);
  if (problem.empty()) problem = write_file(base.string() + ".tvram", tvram_dump());
  if (problem.empty()) problem = write_file(base.string() + ".txt", screen_text());
  return problem;
}
