// The window module loaded where the executable finds it, as it finds its data: it is opened
// with every symbol bound at once, so that a module that does not fit this program fails
// here, said, rather than in the middle of a run. It stays loaded to the end of the process
// (SDL's threads and handlers outlive the run).
#include "host/desktop/window_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "host/options/escaped_text.h"

namespace {

int refused(const std::string& why) {
  std::fprintf(stderr, "talmorix: %s; run with --headless\n", why.c_str());
  return 2;
}

}  // namespace

std::vector<std::string> window_module_candidates(const std::string& executable_dir) {
  std::vector<std::string> candidates;
  for (const char* folder : {".", INSTALLED_WINDOW_MODULE, PACKAGED_WINDOW_MODULE}) {
    candidates.push_back((std::filesystem::path(executable_dir) / folder / WINDOW_MODULE_FILE)
                             .lexically_normal());
  }
  return candidates;
}

int run_window_module(const HostOptions& options, std::optional<Script> script,
                      ProgramEntry entry) {
  const std::vector<std::string> candidates = window_module_candidates(executable_directory());
  std::string path;
  for (const std::string& candidate : candidates) {
    std::error_code error;
    if (std::filesystem::exists(candidate, error)) {
      path = candidate;
      break;
    }
  }
  if (path.empty()) {
    std::string searched;
    for (const std::string& candidate : candidates) {
      searched += (searched.empty() ? "" : ", ") + escaped(candidate);
    }
    return refused("no window: the window module is not installed (looked for " + searched + ")");
  }
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* error = dlerror();
    return refused("cannot load the window module " + escaped(path) + ": " +
                   escaped(error != nullptr ? error : "unknown error"));
  }
  const auto* window = static_cast<const WindowModule*>(dlsym(module, WINDOW_MODULE_SYMBOL));
  if (window == nullptr || window->version == nullptr ||
      std::strcmp(window->version, TALMORIX_VERSION) != 0 ||
      window->options_size != sizeof(HostOptions) || window->script_size != sizeof(Script) ||
      window->run == nullptr) {
    return refused(escaped(path) + " is not the window module of this program (version " +
                   TALMORIX_VERSION + ")");
  }
  return window->run(options, std::move(script), entry);
}
