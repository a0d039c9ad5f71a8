// The host's command line: `talmorix [HOST OPTIONS] [n]`. Every argument that starts with
// "--" is the host's and is taken out; the others are handed to the game as its own command
// line, in their order.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "host/input/adapters.h"
#include "platform/face/dos.h"

struct HostOptions {
  bool headless = false;
  std::string script;      // "" for none
  std::string shots = ".";
  std::string data;        // the game directory mounted as A:
  DosDate date{2000, 1, 1};
  unsigned memory_kb = 512;
  int scale = 0;           // 0: the largest whole multiple that fits the screen
  bool fullscreen = false;
  double refresh_hz = 56.42;
  bool grab = true;        // capture the mouse on a click in the window
  double mouse_scale = 1.0;
  int key_rate = MouseAdapter::DEFAULT_KEY_RATE;  // counts a tick at full turn
  std::string record;      // "" for none
  std::string keep_runs;   // where the run's ranked races are kept (run_keeper.h); "" nowhere
  bool verify = false;     // the game's arguments are recordings to verify (verify.h)
  std::string watch;       // a recording or a run's link to watch in the window; "" for none
  bool save_settings = false;  // write the settings file from this run's options
  std::vector<std::string> game_arguments;
  // The options that the command line gave ("data", "shots", ...), whatever their values.
  std::set<std::string> given;
  bool game_arguments_given = false;  // the command line gave the game's arguments
};

enum class OptionsOutcome {
  run,      // options parsed; run the machine
  help,     // --help: print options_help() and end with status 0
  version,  // --version: print options_version() and end with status 0
  error,    // the message says why; end with status 2
};

struct OptionsResult {
  OptionsOutcome outcome;
  std::string message;
};

// The options before the command line: `default_data` is where the game lives unless --data
// says otherwise, `today` the date DOS reports unless --date says otherwise. Both are the
// caller's so that parsing stays pure.
HostOptions default_options(const std::string& default_data, const DosDate& today);

// `options` becomes `base` (the defaults, and the settings file's over them) with the command
// line over it: each option given replaces the base's value, and game arguments given replace
// the base's game arguments.
OptionsResult parse_options(int argc, const char* const* argv, const HostOptions& base,
                            HostOptions& options);

// The options that are a player's taste and can be kept in the settings file (settings.h):
// the window's scale, full screen, grab, the mouse scale, the key rate and the game's own n.
// `value` is what the file writes for the value in `options`, "" where that is the default no
// value names (the largest scale that fits, no n); `about` says what the setting is, its values
// and its default, from the same table as --help; `given` whether the command line gave it.
struct TasteSetting {
  std::string name, value, about;
  bool given = false;
};
std::vector<TasteSetting> taste_settings(const HostOptions& options);
// Takes a setting's value into `options`, checked as its option's value is: "" when taken,
// else what is wrong ("unknown setting 'x'", "bad value for scale: '0' (expected N, 1..16)").
std::string take_setting(const std::string& name, const std::string& value, HostOptions& options);

const char* options_help();     // every option, one a line
const char* options_version();  // "talmorix 1.0.0": the build's project version

// The directory of the running executable, from /proc/self/exe ("." when it cannot be read).
std::string executable_directory();
// The host's local date, clamped to the years DOS can report.
DosDate host_local_date();
