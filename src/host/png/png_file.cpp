// The shots' PNG files through libpng.
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "host/picture/shot.h"

namespace {

// A byte of a filtered row as libpng weighs it: taken as signed, its size.
inline unsigned weight(int filtered) {
  const unsigned v = static_cast<unsigned>(filtered) & 0xFF;
  return v < 128 ? v : 256 - v;
}

// The Paeth predictor of the format: of left, up and upper left, the one nearest to
// left + up - upper left, in that order on a tie.
inline int paeth(int a, int b, int c) {
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  const int b_or_c = pb <= pc ? b : c;
  return pa <= pb && pa <= pc ? a : b_or_c;
}

// Rows up to this long have their filter chosen here (longer ones are left to libpng).
constexpr size_t ChosenRowBytes = size_t{1} << 24;

// The filter libpng picks for a row when it may use any: of None, Sub, Up, Average and Paeth
// the one whose filtered bytes weigh least, the first of them on a tie. Chosen here and handed
// to libpng, so that it filters the row once rather than five times: the same filter, so the
// same file. A row the same as the one above takes Up, whose bytes are all 0 (None or Sub
// weigh nothing only for a row of zeros, and come first).
int libpng_filter(const png_byte* row, const png_byte* above, size_t bytes, size_t pixel) {
  if (std::memcmp(row, above, bytes) == 0) {
    const bool zeros = std::all_of(row, row + bytes, [](png_byte b) { return b == 0; });
    return zeros ? PNG_FILTER_NONE : PNG_FILTER_UP;
  }
  // A row shorter than 2^24 bytes (ChosenRowBytes) weighs less than 2^31: the sums fit 32 bits.
  uint32_t none = 0, sub = 0, up = 0, average = 0, paeth_sum = 0;
  auto weigh = [&](int x, int a, int b, int c) {
    none += weight(x);
    sub += weight(x - a);
    up += weight(x - b);
    average += weight(x - (a + b) / 2);
    paeth_sum += weight(x - paeth(a, b, c));
  };
  // The first pixel has none to its left; the rest, without that test, the compiler may
  // take many bytes at a time.
  for (size_t i = 0; i < pixel && i < bytes; ++i) weigh(row[i], 0, above[i], 0);
  for (size_t i = pixel; i < bytes; ++i) weigh(row[i], row[i - pixel], above[i], above[i - pixel]);
  const uint32_t sums[] = {none, sub, up, average, paeth_sum};
  const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG,
                         PNG_FILTER_PAETH};
  // A picture one pixel wide, libpng filters by None or Up alone.
  const bool one_pixel = bytes == pixel;
  size_t best = 0;
  for (size_t f = 1; f < 5; ++f) {
    if ((!one_pixel || filters[f] == PNG_FILTER_UP) && sums[f] < sums[best]) best = f;
  }
  return filters[best];
}

}  // namespace

namespace {

// The rows through libpng, whose errors come back here by longjmp: false then. Nothing that
// lives across the setjmp changes after it (the rows are the caller's), so none of it can
// be lost to the jump.
bool write_rows(png_structp png, png_infop info, FILE* file, const uint32_t* pixels, int width,
                int height, std::vector<png_byte>& row, std::vector<png_byte>& above) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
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
    // The first row is left to libpng with every filter allowed, so that it keeps the rows
    // every filter needs and compresses as for filtered data; each later row is told its
    // filter.
    if (y > 0 && row.size() < ChosenRowBytes) {
      png_set_filter(png, PNG_FILTER_TYPE_BASE,
                     libpng_filter(row.data(), above.data(), row.size(), 3));
    }
    png_write_row(png, row.data());
    std::swap(row, above);
  }
  png_write_end(png, nullptr);
  png_write_flush(png);
  return true;
}

}  // namespace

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
  std::vector<png_byte> above(row.size());
  const bool fine = png != nullptr && info != nullptr &&
                    write_rows(png, info, file, pixels, width, height, row, above);
  // What the writes met (libpng's own writer stops at the first short fwrite), or else what
  // the close meets.
  int error = fine && std::ferror(file) == 0 ? 0 : errno;
  png_destroy_write_struct(png == nullptr ? nullptr : &png, info == nullptr ? nullptr : &info);
  if (std::fclose(file) != 0 && error == 0) error = errno;
  if (!fine || error != 0) return cannot_write(path, error != 0 ? error : EIO);
  return "";
}
