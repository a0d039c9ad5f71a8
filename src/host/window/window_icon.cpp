/*
 * Decodes the PNG bytes that window_icon.inc supplies into packed 32-bit pixels and gives them to
 * SDL as the window's icon. set_window_icon gets its pixels from window_icon_pixels and returns
 * without a word when the decoding or the surface fails, so the window is simply left as it was.
 */
#include "host/window/window_icon.h"

#ifdef TALMORIX_HAVE_SDL
#include <SDL.h>
#include <png.h>

#include <cstring>

#include "window_icon.inc"

bool window_icon_pixels(IconPixels& icon) {
  icon = {};
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, WindowIconPng, sizeof WindowIconPng) == 0) {
    return false;
  }
  image.format = PNG_FORMAT_ARGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) return false;
  icon.width = static_cast<int>(image.width);
  icon.height = static_cast<int>(image.height);
  icon.argb.resize(bytes.size() / 4);
  for (size_t i = 0; i < icon.argb.size(); ++i) {
    const png_byte* p = &bytes[4 * i];
    // The format puts the bytes in memory as A, R, G, B; shifting them together gives the same
    // value on either byte order: FF 10 20 30 becomes 0xFF102030.
    icon.argb[i] = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                   static_cast<uint32_t>(p[2]) << 8 | p[3];
  }
  return true;
}

void set_window_icon(SDL_Window* window) {
  IconPixels icon;
  if (!window_icon_pixels(icon)) return;
  // The surface borrows icon's pixels rather than copying them, so icon has to outlive it.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.argb.data(), icon.width,
                                                            icon.height, 32, icon.width * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);  // SDL keeps a copy of its own
  SDL_FreeSurface(surface);
}

#endif  // TALMORIX_HAVE_SDL
