// Xlib's error handlers for the window and its display, the window's destruction seen among
// SDL's window-system events, and the window manager's support for full screen.
#ifdef TALMORIX_HAVE_SDL

#include "host/window/x11_window.h"

#include <SDL_syswm.h>

#include <cstdio>

#include "platform/machine.h"

#if defined(TALMORIX_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace {

// Xlib's handlers are global and take no data of their own: the one watched window.
Window watched_window = 0;
bool window_gone = false;
bool connection_gone = false;
XErrorHandler previous_error_handler = nullptr;

void window_destroyed() {
  if (window_gone) return;
  window_gone = true;
  std::fprintf(stderr, "talmorix: the window was destroyed; the machine is switched off\n");
  machine_power_off();
}

// A request on the destroyed window (a frame presented, its size asked) fails with BadWindow
// or BadDrawable naming it; other errors go where they went before.
int on_error(Display* display, XErrorEvent* error) {
  if (watched_window != 0 && error->resourceid == watched_window) {
    window_destroyed();
    return 0;
  }
  return previous_error_handler != nullptr ? previous_error_handler(display, error) : 0;
}

// Xlib's own answer prints a line and ends the process; this one returns, and the exit
// handler below, called next, switches the machine off. Xlib then drops every request on the
// connection, so the run ends on its way as after a close.
int on_io_error(Display*) { return 0; }

void on_io_error_exit(Display*, void*) {
  if (connection_gone) return;
  connection_gone = true;
  window_gone = true;
  std::fprintf(stderr,
               "talmorix: the connection to the display is lost; the machine is switched off\n");
  machine_power_off();
}

}  // namespace

void X11Window::watch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  display_ = info.info.x11.display;
  window_ = info.info.x11.window;
  watched_window = info.info.x11.window;
  window_gone = connection_gone = false;
  previous_error_handler = XSetErrorHandler(on_error);
  XSetIOErrorHandler(on_io_error);
  XSetIOErrorExitHandler(static_cast<Display*>(display_), on_io_error_exit, nullptr);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void X11Window::handle(const SDL_Event& event) const {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == window_) window_destroyed();
}

bool X11Window::window_lost() const { return on_x11() && window_gone; }
bool X11Window::display_lost() const { return on_x11() && connection_gone; }

// The EWMH way: the root names a check window that names itself, and the manager lists
// _NET_WM_STATE_FULLSCREEN among what it supports.
bool X11Window::manager_makes_full_screen() const {
  if (!on_x11() || window_gone) return false;
  auto* display = static_cast<Display*>(display_);
  Window root = DefaultRootWindow(display);
  auto window_property = [display](Window of, Atom name, Window& value) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = XGetWindowProperty(display, of, name, 0, 1, False, XA_WINDOW, &type, &format,
                                    &count, &after, &data) == Success &&
                 type == XA_WINDOW && format == 32 && count == 1;
    if (found) value = *reinterpret_cast<Window*>(data);
    if (data != nullptr) XFree(data);
    return found;
  };
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Window manager = 0, itself = 0;
  if (!window_property(root, check, manager)) return false;
  // A check window left behind by a manager that has gone: asking it fails with BadWindow,
  // which must not count as this window's loss.
  XErrorHandler own = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  bool alive = window_property(manager, check, itself) && itself == manager;
  XSync(display, False);
  XSetErrorHandler(own);
  if (!alive) return false;

  Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool listed = false;
  if (XGetWindowProperty(display, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      type == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !listed; ++i) listed = atoms[i] == fullscreen;
  }
  if (data != nullptr) XFree(data);
  return listed;
}

bool X11Window::wait_for_events(int timeout_ms) const {
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
  if (!on_x11() || window_gone) return SDL_WaitEventTimeout(nullptr, timeout_ms) != 0;
  auto* display = static_cast<Display*>(display_);
  // What Xlib has already read is no wake. Only Xlib's queue is looked at, without a call into
  // the kernel: every Xlib call that reads (a round trip, a look for events) hands all that
  // its read took in, through xcb's own queue, on to Xlib's before it returns, and so does
  // the window's image after xcb's write of its bands read (X11Image::put); so what is not in
  // Xlib's queue is still on the connection, where the poll sees it. Asking with
  // QueuedAfterFlush read the connection twice at every retrace to find nothing.
  if (XEventsQueued(display, QueuedAlready) > 0) return true;
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  return poll(&connection, 1, timeout_ms) > 0;
}

#else  // no Xlib to ask: the window system is left to SDL

void X11Window::watch(SDL_Window*) {}
void X11Window::handle(const SDL_Event&) const {}
bool X11Window::window_lost() const { return false; }
bool X11Window::display_lost() const { return false; }
bool X11Window::manager_makes_full_screen() const { return true; }
bool X11Window::wait_for_events(int timeout_ms) const {
  return SDL_WaitEventTimeout(nullptr, timeout_ms) != 0;
}

#endif

#endif  // TALMORIX_HAVE_SDL
