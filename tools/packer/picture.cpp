/*
 * Paints clipped rectangles into a picture and encodes a picture as PNG through libpng. The
 * encoder writes to memory: libpng calls `append` with each run of bytes, and these gather in the
 * string that png_bytes returns.
 */
#include "packer/picture.h"

#include <png.h>

namespace packer {

// Clips pixel by pixel, so a rectangle may hang over any edge: x = -2 with w = 5 paints columns 0
// to 2. The alpha values are not touched.
void Picture::fill(int x, int y, int w, int h, Rgb colour) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i)
      if (i >= 0 && j >= 0 && i < width && j < height) at(i, j) = colour;
}

namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// Nothing is held back, so there is nothing to flush, but it must be passed: given null, libpng
// uses its own flush, which expects a FILE.
void flush(png_structp) {}

}  // namespace

std::string png_bytes(const Picture& picture) {
  const bool transparent = !picture.alpha.empty();
  // The alpha is indexed like the pixels below, so a different length is refused before encoding
  // starts.
  if (transparent && picture.alpha.size() != picture.pixels.size()) return "";
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return "";
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, which frees its structures and returns ""
  // instead of a partial file.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return "";
  }
  png_set_write_fn(png, &out, append, flush);
  const size_t channels = transparent ? 4 : 3;
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8,
               transparent ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(picture.width) * channels);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const Rgb& p = picture.at(x, y);
      png_byte* dot = &row[static_cast<size_t>(x) * channels];
      dot[0] = p.r;
      dot[1] = p.g;
      dot[2] = p.b;
      if (transparent)
        dot[3] = picture.alpha[static_cast<size_t>(y) * static_cast<size_t>(picture.width) +
                               static_cast<size_t>(x)];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace packer
