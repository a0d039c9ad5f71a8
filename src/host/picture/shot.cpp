// A shot's three files: the PNG of the picture, the dump of text VRAM and the readable text.
#include "host/picture/shot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/picture/screen_text.h"
#include "platform/machine.h"

namespace {

constexpr int TEXT_CELLS = 2000;

std::string write_file(const std::filesystem::path& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return cannot_write(path.string(), errno);
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  int error = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  return written ? "" : cannot_write(path.string(), error);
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
  for (int number = 1; number < 10000; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "talmorix-%03d", number);
    std::filesystem::path file = std::filesystem::path(directory) / (std::string(name) + ".png");
    if (std::filesystem::exists(file, error)) continue;
    stem = name;
    path = std::filesystem::absolute(file, error).string();
    std::vector<uint32_t> pixels(MONITOR_PIXELS);
    monitor.draw(pixels.data());
    return write_png(path, pixels.data(), MONITOR_WIDTH, MONITOR_HEIGHT);
  }
  return "no free shot name in " + directory;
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
