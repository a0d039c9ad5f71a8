/*
 * Turns the command line into HostOptions, and supplies the help text, the version, the
 * executable's directory and today's date within the years DOS can hold. One table of options
 * decides which names are known, which of them take a value and what the help prints;
 * parse_options then checks and stores each value by name. Its outcome tells the caller whether to
 * run, print something or report an error.
 */
#include "host/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace {

enum class Kind { flag, text, directory, whole, real, date };

struct OptionEntry {
  const char* name;
  Kind kind;
  const char* value_name;
  const char* help;
};

// The help lists the entries in this order. A new entry also needs its own branch in
// parse_options, or it is accepted without effect. The ranges and defaults here are only text, so
// they must be changed together with the limits checked there.
const OptionEntry Options[] = {
    {"headless", Kind::flag, "", "no window; virtual time; the run ends with the game or the script"},
    {"script", Kind::text, "FILE", "input script: one command a line"},
    {"shots", Kind::directory, "DIR", "where `shot` writes its files (default: the current directory)"},
    {"data", Kind::directory, "DIR", "the game directory to mount as A: (default: the executable's own, else its installed data)"},
    {"date", Kind::date, "YYYY-MM-DD", "the date that DOS reports (default: today)"},
    {"memory", Kind::whole, "KB", "memory free for the program, 0..640 (default 512)"},
    {"scale", Kind::whole, "N", "window size: N times 640 x 400, 1..16 (default: the largest that fits)"},
    {"fullscreen", Kind::flag, "", "start in full screen (Alt+Enter or F11 switches)"},
    {"refresh", Kind::real, "HZ", "vertical retraces per second, 10..500 (default 56.42)"},
    {"no-grab", Kind::flag, "", "never capture the mouse in the window"},
    {"mouse-scale", Kind::real, "F", "mouse counts per host mouse unit, 0.01..100 (default 1)"},
    {"record", Kind::text, "FILE", "write the input of the run as a script"},
    {"help", Kind::flag, "", "this list"},
    {"version", Kind::flag, "", "the program's name and version"},
};

const OptionEntry* find_option(const std::string& name) {
  for (const OptionEntry& entry : Options) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

// Only digits pass, which shuts out the signs and leading blanks that strtol itself would take.
// The value may be overwritten even when the result is false.
bool parse_whole(const std::string& text, long low, long high, long& value) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && value >= low && value <= high;
}

// strtod sets the syntax, so 1e2 is read as 100. Trailing characters, infinities, NaN and numbers
// outside the limits, both of which are included, are refused.
bool parse_real(const std::string& text, double low, double high, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return *end == '\0' && std::isfinite(value) && value >= low && value <= high;
}

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1..12, as it indexes the table directly.
int days_in_month(int year, int month) {
  static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap_year(year) ? 29 : Days[month - 1];
}

// DOS keeps dates from 1980 to 2099.
bool parse_date(const std::string& text, DosDate& date) {
  // The widths are fixed, so 2024-2-9 is refused for want of its zeros.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  long year = 0, month = 0, day = 0;
  // The order matters: the year and month are checked before days_in_month uses them. For
  // 2023-02-29 the highest day is 28 and the date is refused; for 2024-02-29 it is 29 and the date
  // passes.
  if (!parse_whole(text.substr(0, 4), 1980, 2099, year) ||
      !parse_whole(text.substr(5, 2), 1, 12, month) ||
      !parse_whole(text.substr(8, 2), 1, days_in_month(int(year), int(month)), day)) {
    return false;
  }
  date = DosDate{uint16_t(year), uint8_t(month), uint8_t(day)};
  return true;
}

std::string bad_value(const OptionEntry& entry, const std::string& value) {
  return std::string("talmorix: bad value for --") + entry.name + ": '" + value +
         "' (expected " + entry.value_name + ")";
}

}  // namespace

// Starts from fresh defaults and reads from left to right, so a repeated option keeps its last
// value. The first error returns at once, with options holding whatever was read before it.
OptionsResult parse_options(int argc, const char* const* argv, const std::string& default_data,
                            const DosDate& today, HostOptions& options) {
  options = HostOptions{};
  options.data = default_data;
  options.date = today;
  bool wants_help = false, wants_version = false, host_options_ended = false;

  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    // Only a leading double dash marks a host option, so 30 or -5 goes to the game, in the order
    // given.
    if (host_options_ended || argument.rfind("--", 0) != 0) {
      options.game_arguments.push_back(argument);
      continue;
    }
    if (argument == "--") {  // everything after it is the game's, dashes and all
      host_options_ended = true;
      continue;
    }
    std::string name = argument.substr(2);
    std::string value;
    bool inline_value = false;
    // The split is at the first equals sign, so a value may contain more of them: --script=a=b
    // gives the name script and the value a=b.
    if (size_t equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      inline_value = true;
    }
    const OptionEntry* entry = find_option(name);
    if (entry == nullptr) {
      return {OptionsOutcome::error,
              "talmorix: unknown option '" + argument + "' (see --help)"};
    }
    if (entry->kind == Kind::flag) {
      if (inline_value) {
        return {OptionsOutcome::error, "talmorix: --" + name + " takes no value"};
      }
    } else if (!inline_value) {
      if (i + 1 >= argc) {
        return {OptionsOutcome::error,
                "talmorix: --" + name + " needs a value (" + entry->value_name + ")"};
      }
      // The next argument is taken whatever it looks like: --script --headless names a script file
      // called --headless and does not set the flag.
      value = argv[++i];
    }

    long whole = 0;
    double real = 0;
    if (name == "headless") {
      options.headless = true;
    } else if (name == "fullscreen") {
      options.fullscreen = true;
    } else if (name == "no-grab") {
      options.grab = false;
    } else if (name == "help") {
      wants_help = true;
    } else if (name == "version") {
      wants_version = true;
    } else if (name == "script" || name == "record") {
      if (value.empty()) return {OptionsOutcome::error, bad_value(*entry, value)};
      (name == "script" ? options.script : options.record) = value;
    } else if (name == "shots") {
      if (value.empty()) return {OptionsOutcome::error, bad_value(*entry, value)};
      options.shots = value;
    } else if (name == "data") {
      // With an error code passed in, is_directory reports a failed lookup as false instead of
      // throwing.
      std::error_code error;
      if (value.empty() || !std::filesystem::is_directory(value, error)) {
        return {OptionsOutcome::error, "talmorix: --data: no such directory: '" + value + "'"};
      }
      options.data = value;
    } else if (name == "date") {
      if (!parse_date(value, options.date)) return {OptionsOutcome::error, bad_value(*entry, value)};
    } else if (name == "memory") {
      if (!parse_whole(value, 0, 640, whole)) return {OptionsOutcome::error, bad_value(*entry, value)};
      options.memory_kb = unsigned(whole);
    } else if (name == "scale") {
      if (!parse_whole(value, 1, 16, whole)) return {OptionsOutcome::error, bad_value(*entry, value)};
      options.scale = int(whole);
    } else if (name == "refresh") {
      if (!parse_real(value, 10, 500, real)) return {OptionsOutcome::error, bad_value(*entry, value)};
      options.refresh_hz = real;
    } else if (name == "mouse-scale") {
      if (!parse_real(value, 0.01, 100, real)) {
        return {OptionsOutcome::error, bad_value(*entry, value)};
      }
      options.mouse_scale = real;
    }
  }
  // Decided only after the whole line has been read, so a bad option anywhere wins over --help,
  // and --help wins over --version.
  if (wants_help) return {OptionsOutcome::help, ""};
  if (wants_version) return {OptionsOutcome::version, ""};
  return {OptionsOutcome::run, ""};
}

const char* options_help() {
  // Built at the first call and kept in a static, so the pointer returned stays valid after the
  // function ends.
  static const std::string text = [] {
    std::string t = "usage: talmorix [HOST OPTIONS] [n]\n"
                    "  n: the game's mouse divisor (30 moves one to one)\n"
                    "host options (every argument that starts with -- is the host's):\n";
    for (const OptionEntry& entry : Options) {
      std::string left = std::string("  --") + entry.name;
      if (entry.value_name[0] != '\0') left += std::string(" ") + entry.value_name;
      // Pads the left column to 26 characters: --date with its value name takes 19 with the indent
      // and gets 7 blanks. A longer one is not cut but pushes its help text to the right.
      if (left.size() < 26) left.resize(26, ' ');
      t += left + " " + entry.help + "\n";
    }
    t += "exit status: the game's own; 2 for a bad command line or script; 3 when the\n"
         "machine was switched off first (script used up, quit, window closed, SIGINT,\n"
         "SIGTERM); 4 when STOP or Ctrl-C ended the program while it had not switched\n"
         "them off\n";
    return t;
  }();
  return text.c_str();
}

// The project's version, handed down by the build from its one version number.
const char* options_version() { return "talmorix " TALMORIX_VERSION "\n"; }

// Follows Linux's link to the running program, so the result does not depend on the current
// directory or on argv[0]. If the link cannot be read, the current directory stands in.
std::string executable_directory() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !self.has_parent_path()) return ".";
  return self.parent_path().string();
}

// A clock outside 1980 to 2099 gives the nearest end of that range, the same years parse_date
// accepts. The C library counts years from 1900 and months from 0, so 124 and 1 become February
// 2024.
DosDate host_local_date() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  int year = local.tm_year + 1900;
  if (year < 1980) return DosDate{1980, 1, 1};
  if (year > 2099) return DosDate{2099, 12, 31};
  return DosDate{uint16_t(year), uint8_t(local.tm_mon + 1), uint8_t(local.tm_mday)};
}
