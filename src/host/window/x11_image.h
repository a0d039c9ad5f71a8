// The window's picture on X in a shared-memory image of the window's own, instead of the one
// SDL makes for a window surface.
//
// SDL sends its image's changed bands to the server and then waits for the server's answer
// to a round trip at every frame (XSync), so that nothing is drawn into the image while the
// server may still read it: a sleep and a wake of the process at every retrace, about as
// dear as the whole picture's drawing. This image's bands go out with a flush alone, written
// through the display's xcb connection (two calls into the kernel, where Xlib's flush adds
// two reads that find nothing), and the round trip comes at every SYNC_EVERY-th frame, so
// that a server that falls behind is at most that many frames behind. A frame drawn while
// the server still reads the one before shows some of the newer lines a frame early, and
// the next frame's bands carry them all again: the screen never keeps a wrong picture.
//
// Made only where the server has the shared-memory extension, shares memory with this
// process and shows the window with 32-bit pixels laid out as 0x..RRGGBB (the monitor's);
// elsewhere the window keeps SDL's surface.
#pragma once

#ifdef TALMORIX_HAVE_SDL

#include <SDL.h>

class X11Image {
 public:
  X11Image() = default;
  X11Image(const X11Image&) = delete;
  X11Image& operator=(const X11Image&) = delete;
  ~X11Image() { release(); }

  // Whether `window` can have an image of its own; false for good once it cannot (not on X,
  // no shared memory, another pixel layout, or a failed image).
  bool usable(SDL_Window* window);
  // The image at the window's size now in pixels (made again after a resize), as a surface
  // over the shared memory; null when none could be made, after which usable() is false.
  SDL_Surface* surface(SDL_Window* window);
  // The rectangles of the image to the window; false when there is no image.
  bool put(const SDL_Rect* rects, int count);
  bool put_whole();
  // The image freed, and given back to the server unless the connection is gone; the window
  // has none from then on.
  void release(bool connection_lost = false);

 private:
  // Frames between two round trips to the server.
  static constexpr int SYNC_EVERY = 8;

  bool make(int width, int height);
  // The image and its memory given back; the rest kept for the next.
  void drop_image(bool connection_lost);

  bool checked_ = false;
  bool usable_ = false;
  void* display_ = nullptr;     // Display*
  void* connection_ = nullptr;  // xcb_connection_t*, the display's own
  unsigned long window_ = 0;    // Window
  void* visual_ = nullptr;      // Visual*
  int depth_ = 0;
  void* gc_ = nullptr;       // GC
  void* image_ = nullptr;    // XImage*
  void* segment_ = nullptr;  // XShmSegmentInfo*
  SDL_Surface* surface_ = nullptr;
  int puts_since_sync_ = 0;
};

#endif  // TALMORIX_HAVE_SDL
