// A shot's three files: the PNG of the picture, the dump of text VRAM and the readable text.
#include "host/shot.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/screen_text.h"
#include "platform/machine.h"

namespace {

constexpr int TEXT_CELLS = 2000;

std::string cannot_write(const std::string& path, int error) {
  return "cannot write " + path + ": " + std::strerror(error);
}

std::string write_file(const std::filesystem::path& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return cannot_write(path.string(), errno);
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Taken before fclose can overwrite it. A failed close counts as a failed write too, since
  // buffered bytes may reach the disk only then, but it does not replace an earlier error.
  int error = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  return written ? "" : cannot_write(path.string(), error);
}

}  // namespace

// All the cell words come first, then all the attribute words, each low byte first whatever the
// host's byte order: 0x1234 gives 34 12. Cell i is at byte 2 * i and its attribute at 4000 + 2 *
// i.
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

std::string write_png(const std::string& path, const uint32_t* pixels, int width, int height) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return cannot_write(path, errno);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  // Made before setjmp, so that a jump back from libpng does not pass over the vector's
  // destructor.
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  bool fine = png != nullptr && info != nullptr;
  // A libpng error in the calls below jumps back to this test with a nonzero value. Both ways then
  // go on to the shared cleanup, which frees the structs and closes the file.
  if (fine && setjmp(png_jmpbuf(png)) != 0) {
    fine = false;
  } else if (fine) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      const uint32_t* source = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
      for (int x = 0; x < width; ++x) {
        // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the casts drop the rest,
        // so the top byte does not reach the picture.
        row[static_cast<size_t>(3 * x)] = static_cast<png_byte>(source[x] >> 16);
        row[static_cast<size_t>(3 * x + 1)] = static_cast<png_byte>(source[x] >> 8);
        row[static_cast<size_t>(3 * x + 2)] = static_cast<png_byte>(source[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_write_flush(png);
  }
  // What the writes met (libpng's own writer stops at the first short fwrite), or else what
  // the close meets.
  int error = fine && std::ferror(file) == 0 ? 0 : errno;
  png_destroy_write_struct(png == nullptr ? nullptr : &png, info == nullptr ? nullptr : &info);
  if (std::fclose(file) != 0 && error == 0) error = errno;
  // A failure that left errno at 0, as an error raised by libpng itself may, is reported as EIO so
  // that the text does not name a success.
  if (!fine || error != 0) return cannot_write(path, error != 0 ? error : EIO);
  return "";
}

std::string print_screen_directory(const std::string& shots, bool shots_given,
                                   const Environment& environment) {
  if (shots_given) return shots;
  std::string pictures = pictures_directory(environment);
  return pictures.empty() ? "." : pictures;
}

// Takes the first number from 1 to 9999 whose PNG does not exist yet, so a gap left by a deleted
// shot is filled again. `stem` and `path` are set before the picture is written and so hold the
// name even if that fails; they stay untouched when no directory or name is to be had.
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

// Writes the picture, the dump and the text in that order and stops at the first failure, leaving
// the files already written in place. The result is empty when all three succeeded.
std::string write_shot(const std::string& directory, const std::string& name, Monitor& monitor) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) return "cannot make the directory " + directory + ": " + error.message();
  std::filesystem::path base = std::filesystem::path(directory) / name;

  std::vector<uint32_t> pixels(MONITOR_PIXELS);
  monitor.draw(pixels.data());
  // The endings are appended rather than exchanged, so a shot named `lap.2` becomes `lap.2.png`
  // and keeps its own dot.
  std::string problem = write_png(base.string() + ".png", pixels.data(), MONITOR_WIDTH,
                                  MONITOR_HEIGHT);
  if (problem.empty()) problem = write_file(base.string() + ".tvram", tvram_dump());
  if (problem.empty()) problem = write_file(base.string() + ".txt", screen_text());
  return problem;
}
