// The screen and the top windows, read through Xlib.
#include "x_screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fstream>

namespace {

// A window of a game that is ending can go between the listing and the look at it: Xlib's
// own handler would end the test process for that BadWindow. Errors are the answer "not
// there" here: the call that met one returns 0 and the window is passed over.
int ignore_error(Display*, XErrorEvent*) { return 0; }

// Reads a display over a short-lived connection: each function that talks to the server opens its
// own Connection, gives up with false or an empty list when get() is null, and copies what it read
// into plain vectors before the destructor closes the display. The error handler belongs to the
// whole process, so it is restored only after closing, which can still bring in late errors.
// write_ppm works on such a copy and needs no server.
class Connection {
 public:
  explicit Connection(const std::string& name)
      : previous_(XSetErrorHandler(ignore_error)), display_(XOpenDisplay(name.c_str())) {}
  ~Connection() {
    if (display_ != nullptr) XCloseDisplay(display_);
    XSetErrorHandler(previous_);
  }
  Display* get() const { return display_; }

 private:
  // Members are initialised in the order declared here, so the handler is in place before the
  // display is opened.
  XErrorHandler previous_;
  Display* display_;
};

}  // namespace

bool capture_screen(const std::string& display, ScreenImage& image) {
  Connection connection(display);
  Display* x = connection.get();
  if (x == nullptr) return false;
  Window root = DefaultRootWindow(x);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(x, root, &attributes)) return false;
  XImage* shot = XGetImage(x, root, 0, 0, static_cast<unsigned>(attributes.width),
                           static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (shot == nullptr) return false;
  image.width = attributes.width;
  image.height = attributes.height;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x_at = 0; x_at < image.width; ++x_at) {
      // The cast comes before the product to keep it out of int; at width 640, the pixel (3, 2)
      // lands at 2 * 640 + 3 = 1283.
      image.pixels[static_cast<size_t>(y) * image.width + x_at] =
          static_cast<uint32_t>(XGetPixel(shot, x_at, y) & 0xFFFFFF);
    }
  }
  XDestroyImage(shot);
  return true;
}

std::vector<ShownWindow> shown_windows(const std::string& display) {
  std::vector<ShownWindow> windows;
  Connection connection(display);
  Display* x = connection.get();
  if (x == nullptr) return windows;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return windows;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    // A window that has gone gives 0 here and attributes stays unset, so map_state may only be
    // looked at second.
    if (XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable) {
      windows.push_back({children[i], attributes.x, attributes.y, attributes.width,
                         attributes.height});
    }
  }
  if (children != nullptr) XFree(children);
  return windows;
}

std::vector<uint32_t> window_cardinals(const std::string& display, unsigned long window,
                                       const char* property) {
  std::vector<uint32_t> items;
  Connection connection(display);
  Display* x = connection.get();
  if (x == nullptr) return items;
  // True asks for an existing atom only: None means that no client has named this property, so no
  // window can have it.
  Atom name = XInternAtom(x, property, True);
  if (name == None) return items;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  // The length is in 32-bit units, so 1 << 22 allows 16 MiB. A property of another type comes back
  // with a count of 0, a missing one with format 0: both leave the list empty.
  if (XGetWindowProperty(x, window, name, 0, 1 << 22, False, XA_CARDINAL, &type, &format, &count,
                         &left, &data) == Success &&
      format == 32 && data != nullptr) {
    // Format 32 comes as an array of long, whatever long's size.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) items.push_back(static_cast<uint32_t>(values[i]));
  }
  if (data != nullptr) XFree(data);
  return items;
}

void write_ppm(const std::string& path, const ScreenImage& image) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << " " << image.height << "\n255\n";
  for (uint32_t pixel : image.pixels) {
    // Each cast keeps the low eight bits, so 0x123456 is written as 12, 34, 56: red first, as P6
    // wants.
    out.put(static_cast<char>(pixel >> 16)).put(static_cast<char>(pixel >> 8));
    out.put(static_cast<char>(pixel));
  }
}

bool focus_root(const std::string& display) {
  Connection connection(display);
  Display* x = connection.get();
  if (x == nullptr) return false;
  XSetInputFocus(x, DefaultRootWindow(x), RevertToPointerRoot, CurrentTime);
  // Xlib only queues the request above; the sync waits until the server has handled it, so the
  // focus has moved when the caller goes on.
  XSync(x, False);
  return true;
}
