// The wait between retraces on X against a virtual display: it looks at Xlib's queue without
// reading and then only polls the connection, so an event must be either in Xlib's queue or
// still on the connection whatever the window's image did before, or it would lie unseen
// until the wait's end.
#if defined(TALMORIX_HAVE_SDL) && defined(TALMORIX_TEST_X11)

#include <gtest/gtest.h>
#include <poll.h>

#include <cstdlib>
#include <string>

#include "host/window/x11_image.h"
#include "host/window/x11_window.h"
#include "support/child_process.h"

// Last: Xlib's macros (None, Bool, Status), which SDL's window-system header brings, would
// otherwise rename what the headers above name.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// A client message from another client, which the server gives to the window's own.
void send_from_another_client(const std::string& display_name, unsigned long window) {
  Display* other = XOpenDisplay(display_name.c_str());
  ASSERT_NE(other, nullptr);
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = XInternAtom(other, "TALMORIX_TEST", False);
  message.xclient.format = 32;
  XSendEvent(other, window, False, 0, &message);
  XSync(other, False);
  XCloseDisplay(other);
}

// The variables SDL reads set for the test and given back after it, for the tests that run
// in this process next.
class SetVariable {
 public:
  SetVariable(const char* name, const std::string& value) : name_(name) {
    const char* before = std::getenv(name);
    had_ = before != nullptr;
    if (had_) before_ = before;
    setenv(name, value.c_str(), 1);
  }
  SetVariable(const SetVariable&) = delete;
  SetVariable& operator=(const SetVariable&) = delete;
  ~SetVariable() {
    if (had_) {
      setenv(name_, before_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string before_;
};

// Everything SDL and Xlib hold is taken and thrown away.
void drain() {
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace

// SDL's video starts a session bus connection whose library keeps a buffer until a shutdown
// that SDL 2.26 never asks for: the leak checker of the sanitizer build, which looks for this
// name, is told it is theirs.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(readability-identifier-naming)
  return "leak:libdbus-1.so\n";
}

namespace {

TEST(X11Wait, AnEventAlreadyTakenOffTheConnectionEndsTheWaitWhateverTheImageDidBefore) {
  VirtualDisplay display;
  std::string problem;
  if (!display.start(problem, 320, 200)) GTEST_SKIP() << problem << ": no virtual display";
  const SetVariable display_variable("DISPLAY", display.name());
  const SetVariable authority("XAUTHORITY", "");
  const SetVariable driver("SDL_VIDEODRIVER", "x11");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("wait", 0, 0, 64, 40, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
  Display* ours = info.info.x11.display;
  const unsigned long id = info.info.x11.window;
  X11Window x11;
  x11.watch(window);
  X11Image image;
  XSync(ours, False);
  drain();
  ASSERT_FALSE(x11.wait_for_events(100)) << "the wait ends without an event";

  // Each step runs once the message lies readable on this client's connection.
  struct Step {
    const char* what;
    int frames;  // frames put; -1: the image made
  };
  for (const Step step : {Step{"the image made", -1}, Step{"a frame flushed alone", 1},
                          Step{"the frames up to the round trip", 7}}) {
    send_from_another_client(display.name(), id);
    pollfd connection{ConnectionNumber(ours), POLLIN, 0};
    ASSERT_EQ(poll(&connection, 1, 5000), 1) << step.what << ": the message never came";
    if (step.frames < 0) {
      ASSERT_NE(image.surface(window), nullptr) << "no shared-memory image on Xvfb";
    }
    for (int i = 0; i < step.frames; ++i) ASSERT_TRUE(image.put_whole());
    EXPECT_TRUE(x11.wait_for_events(2000)) << step.what << " left the message unseen";
    drain();
    EXPECT_FALSE(x11.wait_for_events(100)) << step.what << ": the wait ends without an event";
  }

  image.release();
  SDL_DestroyWindow(window);
  SDL_Quit();
}

}  // namespace

#endif
