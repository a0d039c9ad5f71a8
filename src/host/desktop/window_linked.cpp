// The window room linked in, and the table that the window module carries: the module is
// this file and the window room's own, nothing else of the host.
#include <cstdio>
#include <utility>

#include "host/desktop/window_module.h"

#ifdef TALMORIX_HAVE_SDL
extern "C" const WindowModule talmorix_window_module = {TALMORIX_VERSION, sizeof(HostOptions),
                                                        sizeof(Script), run_window};
#endif

int run_linked_window(const HostOptions& options, std::optional<Script> script,
                      ProgramEntry entry) {
#ifdef TALMORIX_HAVE_SDL
  return run_window(options, std::move(script), entry);
#else
  (void)options, (void)script, (void)entry;
  std::fprintf(stderr,
               "talmorix: this build has no window (SDL2 was not found); run with --headless\n");
  return 2;
#endif
}
