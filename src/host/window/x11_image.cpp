// The window's own shared-memory image on X: made, remade at a new size, put without a wait
// at each frame, and given back.
#ifdef TALMORIX_HAVE_SDL

#include "host/window/x11_image.h"

#include <SDL_syswm.h>

#if defined(TALMORIX_HAVE_XSHM) && defined(SDL_VIDEO_DRIVER_X11)

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <bit>

namespace {

// An attach the server refuses (BadAccess from a server that cannot see this process's
// memory: across the network, or in another IPC namespace) comes back as an error, which
// Xlib's own handler would end the process for.
bool attach_refused = false;
int note_refusal(Display*, XErrorEvent*) {
  attach_refused = true;
  return 0;
}

Display* display_of(void* display) { return static_cast<Display*>(display); }
xcb_connection_t* connection_of(void* connection) {
  return static_cast<xcb_connection_t*>(connection);
}

}  // namespace

bool X11Image::usable(SDL_Window* window) {
  if (checked_) return usable_;
  checked_ = true;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  if (!XShmQueryExtension(display)) return false;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0) return false;
  const Visual* visual = attributes.visual;
  // The monitor's pixels as they are: 0x..RRGGBB in a 32-bit word of this processor's order.
  // Xvfb's 24-bit screens are DirectColor, whose default colour map passes each channel on
  // as it is; SDL's own image takes both classes alike.
  if (visual == nullptr || (visual->c_class != TrueColor && visual->c_class != DirectColor) ||
      visual->red_mask != 0xFF0000u || visual->green_mask != 0x00FF00u ||
      visual->blue_mask != 0x0000FFu || (attributes.depth != 24 && attributes.depth != 32)) {
    return false;
  }
  // The bands go out as xcb's requests, which need xcb's own knowledge of the extension: asked
  // here once, a round trip, whose reply xcb alone reads. The round trip after it hands every
  // event that xcb read meanwhile on to Xlib's queue, where the wait between retraces looks.
  xcb_connection_t* connection = XGetXCBConnection(display);
  const xcb_query_extension_reply_t* shm =
      connection != nullptr ? xcb_get_extension_data(connection, &xcb_shm_id) : nullptr;
  XSync(display, False);
  if (shm == nullptr || shm->present == 0) return false;
  display_ = display;
  connection_ = connection;
  window_ = info.info.x11.window;
  visual_ = attributes.visual;
  depth_ = attributes.depth;
  gc_ = XCreateGC(display, window_, 0, nullptr);
  usable_ = gc_ != nullptr;
  return usable_;
}

bool X11Image::make(int width, int height) {
  Display* display = display_of(display_);
  auto* segment = new XShmSegmentInfo{};
  XImage* image = XShmCreateImage(display, static_cast<Visual*>(visual_),
                                  static_cast<unsigned>(depth_), ZPixmap, nullptr, segment,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height));
  constexpr int NativeOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  if (image == nullptr || image->bits_per_pixel != 32 || image->byte_order != NativeOrder ||
      image->bytes_per_line % 4 != 0) {
    if (image != nullptr) XDestroyImage(image);
    delete segment;
    return false;
  }
  segment->shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height,
                          IPC_CREAT | 0600);
  void* memory = segment->shmid < 0 ? reinterpret_cast<void*>(-1)
                                    : shmat(segment->shmid, nullptr, 0);
  if (memory == reinterpret_cast<void*>(-1)) {
    if (segment->shmid >= 0) shmctl(segment->shmid, IPC_RMID, nullptr);
    XDestroyImage(image);
    delete segment;
    return false;
  }
  segment->shmaddr = image->data = static_cast<char*>(memory);
  segment->readOnly = False;
  // Errors of earlier requests go to their own handlers before this one is in place.
  XSync(display, False);
  attach_refused = false;
  XErrorHandler previous = XSetErrorHandler(note_refusal);
  const bool attached = XShmAttach(display, segment) != 0;
  XSync(display, False);
  XSetErrorHandler(previous);
  // Marked for removal at once: it goes when both sides have let it go, even should this
  // process be killed.
  shmctl(segment->shmid, IPC_RMID, nullptr);
  if (!attached || attach_refused) {
    shmdt(memory);
    image->data = nullptr;
    XDestroyImage(image);
    delete segment;
    return false;
  }
  surface_ = SDL_CreateRGBSurfaceFrom(memory, width, height, 32, image->bytes_per_line, 0x00FF0000u,
                                      0x0000FF00u, 0x000000FFu, 0);
  image_ = image;
  segment_ = segment;
  puts_since_sync_ = 0;
  if (surface_ == nullptr) {
    drop_image(false);
    return false;
  }
  return true;
}

SDL_Surface* X11Image::surface(SDL_Window* window) {
  if (!usable(window)) return nullptr;
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window, &width, &height);
  if (surface_ != nullptr && surface_->w == width && surface_->h == height) return surface_;
  // A new size: a new image, the old one given back first.
  drop_image(false);
  if (width <= 0 || height <= 0 || !make(width, height)) {
    release();
    return nullptr;
  }
  return surface_;
}

// The bands go through the display's xcb connection: Xlib's XFlush also reads the connection
// for events after it writes, two reads that find nothing at every frame, where xcb_flush
// reads only when the server has sent something. Xlib hands the connection over by first
// writing what it still holds (what SDL asked of it since its last write), so the server
// meets the requests in the order they were made; a band's error (the window destroyed)
// comes back among the events, where Xlib's next read hands it to the error handlers as
// before.
bool X11Image::put(const SDL_Rect* rects, int count) {
  if (image_ == nullptr) return false;
  xcb_connection_t* connection = connection_of(connection_);
  const uint64_t read_before = xcb_total_read(connection);
  const auto* image = static_cast<const XImage*>(image_);
  const auto* segment = static_cast<const XShmSegmentInfo*>(segment_);
  const xcb_gcontext_t gc = XGContextFromGC(static_cast<GC>(gc_));
  for (int i = 0; i < count; ++i) {
    const SDL_Rect& r = rects[i];
    xcb_shm_put_image(connection, static_cast<xcb_drawable_t>(window_), gc,
                      static_cast<uint16_t>(image->width), static_cast<uint16_t>(image->height),
                      static_cast<uint16_t>(r.x), static_cast<uint16_t>(r.y),
                      static_cast<uint16_t>(r.w), static_cast<uint16_t>(r.h),
                      static_cast<int16_t>(r.x), static_cast<int16_t>(r.y),
                      static_cast<uint8_t>(image->depth), XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                      static_cast<xcb_shm_seg_t>(segment->shmseg), 0);
  }
  if (++puts_since_sync_ >= SYNC_EVERY) {
    puts_since_sync_ = 0;
    // The wait reads through Xlib, which takes over the connection after xcb has written its
    // requests, and leaves every event it read in Xlib's queue.
    XSync(display_of(display_), False);
  } else {
    xcb_flush(connection);
    // What xcb read while it wrote lies in xcb's own queue, which neither Xlib's queue nor a
    // poll of the connection shows: the wait between retraces would sleep over it. Xlib takes
    // it into its queue (and reads once more, finding the connection empty).
    if (xcb_total_read(connection) != read_before) {
      XEventsQueued(display_of(display_), QueuedAfterReading);
    }
  }
  return true;
}

bool X11Image::put_whole() {
  if (surface_ == nullptr) return false;
  const SDL_Rect whole{0, 0, surface_->w, surface_->h};
  return put(&whole, 1);
}

void X11Image::drop_image(bool connection_lost) {
  Display* display = display_of(display_);
  if (surface_ != nullptr) SDL_FreeSurface(surface_);
  surface_ = nullptr;
  if (image_ != nullptr) {
    auto* segment = static_cast<XShmSegmentInfo*>(segment_);
    auto* image = static_cast<XImage*>(image_);
    if (!connection_lost) {
      XShmDetach(display, segment);
      XFlush(display);
    }
    shmdt(segment->shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    delete segment;
    image_ = nullptr;
    segment_ = nullptr;
  }
}

void X11Image::release(bool connection_lost) {
  drop_image(connection_lost);
  if (gc_ != nullptr && !connection_lost) XFreeGC(display_of(display_), static_cast<GC>(gc_));
  gc_ = nullptr;
  usable_ = false;
}

#else  // without the shared-memory extension's library: SDL's surface

bool X11Image::usable(SDL_Window*) { return false; }
SDL_Surface* X11Image::surface(SDL_Window*) { return nullptr; }
bool X11Image::put(const SDL_Rect*, int) { return false; }
bool X11Image::put_whole() { return false; }
void X11Image::release(bool) {}
void X11Image::drop_image(bool) {}

#endif

#endif  // TALMORIX_HAVE_SDL
