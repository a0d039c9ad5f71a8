// The shots' PNG files through libpng.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "host/picture/shot.h"

std::string write_png(const std::string& path, const uint32_t* pixels, int width, int height) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return cannot_write(path, errno);
  // libpng's own message of a failed write ("Write Error") says less than ours, which
  // follows: its errors end the write quietly.
  png_structp png = png_create_write_struct(
      PNG_LIBPNG_VER_STRING, nullptr,
      [](png_structp failed, png_const_charp) { png_longjmp(failed, 1); }, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  bool fine = png != nullptr && info != nullptr;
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
        row[3 * static_cast<size_t>(x)] = static_cast<png_byte>(source[x] >> 16);
        row[3 * static_cast<size_t>(x) + 1] = static_cast<png_byte>(source[x] >> 8);
        row[3 * static_cast<size_t>(x) + 2] = static_cast<png_byte>(source[x]);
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
  if (!fine || error != 0) return cannot_write(path, error != 0 ? error : EIO);
  return "";
}
