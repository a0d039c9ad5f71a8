// The host's command line, parsed from one table of its options. Each entry says what kind of
// value the option takes, which values it accepts and where the value goes; the help and every
// message about an option are made from the same entry, so that they say what the parser does.
#include "host/options/options.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <type_traits>
#include <variant>

#include "host/options/escaped_text.h"

namespace {

// The years DOS keeps dates of.
constexpr int DOS_FIRST_YEAR = 1980;
constexpr int DOS_LAST_YEAR = 2099;

enum class Kind {
  flag,       // no value: sets its member to the entry's `flag_sets`
  request,    // no value: asks for the help or the version in place of a run
  text,       // any value but an empty one
  directory,  // an existing directory
  whole,      // a whole number of low..high, digits only
  real,       // a number of low..high
  date,       // YYYY-MM-DD, a real day of the years low..high
};

// Where an option's value goes: a member of HostOptions, or what a request asks for.
using Target = std::variant<bool HostOptions::*, std::string HostOptions::*, int HostOptions::*,
                            unsigned HostOptions::*, double HostOptions::*, DosDate HostOptions::*,
                            OptionsOutcome>;

struct OptionEntry {
  const char* name;
  Kind kind;
  const char* value_name = "";  // what help calls the value; "" for an option without one
  Target target;
  const char* help;
  double low = 0, high = 0;  // whole, real, date: the values (for a date the years) taken
  // The default as help states it, for a member whose default is no number or a number that
  // means something else (scale 0: the largest that fits). "": help shows the number the
  // member holds in HostOptions{}, or no default for a member that holds no number.
  const char* fallback = "";
  bool flag_sets = true;
  // A player's taste, kept in the settings file under this name (nullptr: not kept there);
  // a flag's setting is yes or no for the member, and says so in `setting_help` when the
  // option's own help speaks the other way round.
  const char* setting = nullptr;
  const char* setting_help = nullptr;
};

// The game's own argument n, which the settings file keeps too: the mouse divisor, as the
// game bounds it (it takes any number and counts those outside as the nearest of these).
constexpr long FASTEST_DIVISOR = 5, SLOWEST_DIVISOR = 127;

// A table read across, an option an entry: kept as written.
// clang-format off
const OptionEntry Options[] = {
    {.name = "headless", .kind = Kind::flag, .target = &HostOptions::headless,
     .help = "no window; virtual time; the run ends with the game or the script"},
    {.name = "script", .kind = Kind::text, .value_name = "FILE", .target = &HostOptions::script,
     .help = "input script: one command a line"},
    {.name = "shots", .kind = Kind::text, .value_name = "DIR", .target = &HostOptions::shots,
     .help = "where a script's `shot` and PrintScreen write their files",
     .fallback = "the current directory; PrintScreen's, the pictures directory"},
    {.name = "data", .kind = Kind::directory, .value_name = "DIR", .target = &HostOptions::data,
     .help = "the game directory to mount as A:",
     .fallback = "the executable's own, else its installed data"},
    {.name = "date", .kind = Kind::date, .value_name = "YYYY-MM-DD", .target = &HostOptions::date,
     .help = "the date that DOS reports", .low = DOS_FIRST_YEAR, .high = DOS_LAST_YEAR,
     .fallback = "today"},
    {.name = "memory", .kind = Kind::whole, .value_name = "KB", .target = &HostOptions::memory_kb,
     .help = "memory free for the program", .low = 0, .high = 640},
    {.name = "scale", .kind = Kind::whole, .value_name = "N", .target = &HostOptions::scale,
     .help = "window size: N times 640 x 400 when it fits", .low = 1, .high = 16,
     .fallback = "the largest that fits", .setting = "scale"},
    {.name = "fullscreen", .kind = Kind::flag, .target = &HostOptions::fullscreen,
     .help = "start in full screen (Alt+Enter or F11 switches)", .setting = "fullscreen"},
    {.name = "refresh", .kind = Kind::real, .value_name = "HZ", .target = &HostOptions::refresh_hz,
     .help = "vertical retraces per second", .low = 10, .high = 500},
    {.name = "no-grab", .kind = Kind::flag, .target = &HostOptions::grab,
     .help = "never capture the mouse in the window", .flag_sets = false, .setting = "grab",
     .setting_help = "capture the mouse on a click in the window"},
    {.name = "mouse-scale", .kind = Kind::real, .value_name = "F",
     .target = &HostOptions::mouse_scale, .help = "mouse counts per host mouse unit", .low = 0.01,
     .high = 100, .setting = "mouse-scale"},
    {.name = "key-rate", .kind = Kind::whole, .value_name = "N", .target = &HostOptions::key_rate,
     .help = "mouse counts a tick of a held arrow key or a full stick", .low = 1,
     .high = MouseAdapter::MAX_KEY_RATE, .setting = "key-rate"},
    {.name = "record", .kind = Kind::text, .value_name = "FILE", .target = &HostOptions::record,
     .help = "write the input of the run as a script"},
    {.name = "keep-runs", .kind = Kind::text, .value_name = "DIR",
     .target = &HostOptions::keep_runs,
     .help = "keep each race that enters the top 10 as a recording in DIR"},
    {.name = "verify", .kind = Kind::flag, .target = &HostOptions::verify,
     .help = "replay each recording FILE given after the options and check its races"},
    {.name = "watch", .kind = Kind::text, .value_name = "FILE", .target = &HostOptions::watch,
     .help = "watch a recording, or a run's link (or a file holding it), in the window"},
    {.name = "save-settings", .kind = Kind::flag, .target = &HostOptions::save_settings,
     .help = "keep this run's scale, full screen, grab, mouse scale, key rate and n in the settings file"},
    {.name = "help", .kind = Kind::request, .target = OptionsOutcome::help, .help = "this list"},
    {.name = "version", .kind = Kind::request, .target = OptionsOutcome::version,
     .help = "the program's name and version"},
};
// clang-format on

const OptionEntry* find_option(const std::string& name) {
  for (const OptionEntry& entry : Options) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

std::string number_text(double number) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", number);
  return text;
}

// The values an entry takes, as help and the messages state them: "1..16"; "" for any.
std::string range_text(const OptionEntry& entry) {
  switch (entry.kind) {
    case Kind::whole:
    case Kind::real: return number_text(entry.low) + ".." + number_text(entry.high);
    case Kind::date:
      return number_text(entry.low) + "-01-01.." + number_text(entry.high) + "-12-31";
    default: return "";
  }
}

// What a value of the entry looks like: "N, 1..16".
std::string expected_text(const OptionEntry& entry) {
  std::string range = range_text(entry);
  return std::string(entry.value_name) + (range.empty() ? "" : ", " + range);
}

// What is said of a value the option cannot take.
std::string bad_value_text(const OptionEntry& entry, const std::string& name,
                           const std::string& value) {
  if (entry.kind == Kind::directory)
    return "--" + name + ": no such directory: " + escaped_word(value);
  return "bad value for --" + name + ": " + escaped_word(value) + " (expected " +
         expected_text(entry) + ")";
}

// The default as help states it: "default 512", "default: today", or "" for none.
std::string default_text(const OptionEntry& entry) {
  if (entry.fallback[0] != '\0') return std::string("default: ") + entry.fallback;
  static const HostOptions defaults;
  return std::visit(
      [](auto target) -> std::string {
        if constexpr (std::is_member_object_pointer_v<decltype(target)>) {
          using Field = std::remove_cvref_t<decltype(defaults.*target)>;
          if constexpr (std::is_arithmetic_v<Field> && !std::is_same_v<Field, bool>) {
            return "default " + number_text(static_cast<double>(defaults.*target));
          }
        }
        return "";
      },
      entry.target);
}

bool parse_whole(const std::string& text, long low, long high, long& value) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  errno = 0;
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && value >= low && value <= high;
}

bool parse_real(const std::string& text, double low, double high, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return *end == '\0' && std::isfinite(value) && value >= low && value <= high;
}

bool parse_date(const std::string& text, long first_year, long last_year, DosDate& date) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  long year = 0, month = 0, day = 0;
  if (!parse_whole(text.substr(0, 4), first_year, last_year, year) ||
      !parse_whole(text.substr(5, 2), 1, 12, month) || !parse_whole(text.substr(8, 2), 1, 31, day)) {
    return false;
  }
  const std::chrono::year_month_day real{std::chrono::year{static_cast<int>(year)},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  if (!real.ok()) return false;  // the 30th of February, the 29th of a common year's
  date = DosDate{static_cast<uint16_t>(year), static_cast<uint8_t>(month),
                 static_cast<uint8_t>(day)};
  return true;
}

// What the options ask for in place of a run.
struct Requests {
  bool help = false, version = false;
};

bool takes_value(const OptionEntry& entry) {
  return entry.kind != Kind::flag && entry.kind != Kind::request;
}

// Takes an option (with its value, when it takes one) into the member its entry names, or
// notes its request. False when the value is not one the entry takes; the member is then
// left as it was.
bool take(const OptionEntry& entry, const std::string& value, HostOptions& options,
          Requests& requests) {
  const auto low = static_cast<long>(entry.low), high = static_cast<long>(entry.high);
  switch (entry.kind) {
    case Kind::flag:
      options.*std::get<bool HostOptions::*>(entry.target) = entry.flag_sets;
      return true;
    case Kind::request:
      if (std::get<OptionsOutcome>(entry.target) == OptionsOutcome::help) {
        requests.help = true;
      } else {
        requests.version = true;
      }
      return true;
    case Kind::text:
      if (value.empty()) return false;
      options.*std::get<std::string HostOptions::*>(entry.target) = value;
      return true;
    case Kind::directory: {
      std::error_code error;
      if (value.empty() || !std::filesystem::is_directory(value, error)) return false;
      options.*std::get<std::string HostOptions::*>(entry.target) = value;
      return true;
    }
    case Kind::whole: {
      long whole = 0;
      if (!parse_whole(value, low, high, whole)) return false;
      if (const auto* member = std::get_if<int HostOptions::*>(&entry.target)) {
        options.** member = static_cast<int>(whole);
      } else {
        options.*std::get<unsigned HostOptions::*>(entry.target) = static_cast<unsigned>(whole);
      }
      return true;
    }
    case Kind::real: {
      double real = 0;
      if (!parse_real(value, entry.low, entry.high, real)) return false;
      options.*std::get<double HostOptions::*>(entry.target) = real;
      return true;
    }
    case Kind::date:
      return parse_date(value, low, high, options.*std::get<DosDate HostOptions::*>(entry.target));
  }
  return false;
}

OptionsResult error(const std::string& message) {
  return {OptionsOutcome::error, "talmorix: " + message};
}

}  // namespace

HostOptions default_options(const std::string& default_data, const DosDate& today) {
  HostOptions options;
  options.data = default_data;
  options.date = today;
  return options;
}

OptionsResult parse_options(int argc, const char* const* argv, const HostOptions& base,
                            HostOptions& options) {
  options = base;
  options.given.clear();
  Requests requests;
  bool host_options_ended = false;
  std::vector<std::string> game_arguments;

  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (host_options_ended || argument.rfind("--", 0) != 0) {
      game_arguments.push_back(argument);
      continue;
    }
    if (argument == "--") {  // everything after it is the game's, dashes and all
      host_options_ended = true;
      continue;
    }
    std::string name = argument.substr(2);
    std::string value;
    bool inline_value = false;
    if (size_t equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      inline_value = true;
    }
    const OptionEntry* entry = find_option(name);
    if (entry == nullptr)
      return error("unknown option " + escaped_word(argument) + " (see --help)");
    if (!takes_value(*entry)) {
      if (inline_value) return error("--" + name + " takes no value");
    } else if (!inline_value) {
      if (i + 1 >= argc) {
        return error("--" + name + " needs a value (" + expected_text(*entry) + ")");
      }
      value = argv[++i];
    }
    if (!take(*entry, value, options, requests)) return error(bad_value_text(*entry, name, value));
    options.given.insert(name);
  }
  if (!game_arguments.empty()) options.game_arguments = game_arguments;
  options.game_arguments_given = !game_arguments.empty();
  if (requests.help) return {OptionsOutcome::help, ""};
  if (requests.version) return {OptionsOutcome::version, ""};
  return {OptionsOutcome::run, ""};
}

const char* options_help() {
  static const std::string text = [] {
    std::string t =
        "usage: talmorix [HOST OPTIONS] [n]\n"
        "       talmorix --verify [--data DIR] FILE...\n"
        "       talmorix --watch FILE|LINK [--data DIR] [--scale N]\n"
        "  n: the game's mouse divisor (30 moves one to one)\n"
        "host options (every argument that starts with -- is the host's; a\n"
        "window run takes the settings file's first, the command line over it):\n";
    for (const OptionEntry& entry : Options) {
      std::string line = std::string("  --") + entry.name;
      if (takes_value(entry)) line += std::string(" ") + entry.value_name;
      if (line.size() < 26) line.resize(26, ' ');
      line += std::string(" ") + entry.help;
      if (std::string range = range_text(entry); !range.empty()) line += ", " + range;
      if (std::string fallback = default_text(entry); !fallback.empty()) {
        line += " (" + fallback + ")";
      }
      t += line + "\n";
    }
    t += "exit status: the game's own; 2 for a bad command line or script; 3 when the\n"
         "machine was switched off first (script used up, quit, window closed or lost,\n"
         "SIGINT, SIGTERM, SIGHUP); 4 when STOP or Ctrl-C ended the program while it had\n"
         "not switched them off; 5 when the game ended with 0 but a file that is there\n"
         "could not be read or written (said on standard error); --verify: 0 when\n"
         "every race of every recording is verified, else 1\n";
    return t;
  }();
  return text.c_str();
}

// The project's version, handed down by the build from its one version number.
const char* options_version() { return "talmorix " TALMORIX_VERSION "\n"; }

std::string executable_directory() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !self.has_parent_path()) return ".";
  return self.parent_path().string();
}

DosDate host_local_date() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  int year = local.tm_year + 1900;
  if (year < DOS_FIRST_YEAR) return DosDate{DOS_FIRST_YEAR, 1, 1};
  if (year > DOS_LAST_YEAR) return DosDate{DOS_LAST_YEAR, 12, 31};
  return DosDate{static_cast<uint16_t>(year), static_cast<uint8_t>(local.tm_mon + 1),
                 static_cast<uint8_t>(local.tm_mday)};
}

std::vector<TasteSetting> taste_settings(const HostOptions& options) {
  std::vector<TasteSetting> settings;
  for (const OptionEntry& entry : Options) {
    if (entry.setting == nullptr) continue;
    TasteSetting setting{entry.setting, "",
                         entry.setting_help != nullptr ? entry.setting_help : entry.help,
                         options.given.count(entry.name) != 0};
    if (entry.kind == Kind::flag) {
      setting.about += ": yes or no";
      setting.value = options.*std::get<bool HostOptions::*>(entry.target) ? "yes" : "no";
    } else {
      if (std::string range = range_text(entry); !range.empty()) setting.about += ", " + range;
      if (entry.fallback[0] != '\0') {
        setting.about += " (not set: ";
        setting.about += entry.fallback;
        setting.about += ")";
      }
      std::visit(
          [&](auto target) {
            if constexpr (std::is_member_object_pointer_v<decltype(target)>) {
              using Field = std::remove_cvref_t<decltype(options.*target)>;
              if constexpr (std::is_same_v<Field, int>) {
                // 0 is what no value names: the default that the fallback states.
                if (options.*target != 0) setting.value = std::to_string(options.*target);
              } else if constexpr (std::is_same_v<Field, double>) {
                setting.value = number_text(options.*target);
              }
            }
          },
          entry.target);
    }
    settings.push_back(setting);
  }
  TasteSetting divisor{"n", "",
                       "the game's mouse divisor: 30 moves one to one, larger is slower, " +
                           number_text(FASTEST_DIVISOR) + ".." + number_text(SLOWEST_DIVISOR) +
                           " (not set: 30)",
                       options.game_arguments_given};
  long n = 0;
  if (!options.game_arguments.empty() &&
      parse_whole(options.game_arguments[0], FASTEST_DIVISOR, SLOWEST_DIVISOR, n)) {
    divisor.value = std::to_string(n);
  }
  settings.push_back(divisor);
  return settings;
}

namespace {

std::string bad_setting(const std::string& name, const std::string& value,
                        const std::string& expected) {
  return "bad value for " + name + ": " + escaped_word(value) + " (expected " + expected + ")";
}

}  // namespace

std::string take_setting(const std::string& name, const std::string& value, HostOptions& options) {
  if (name == "n") {
    long n = 0;
    if (!parse_whole(value, FASTEST_DIVISOR, SLOWEST_DIVISOR, n)) {
      return bad_setting(name, value,
                         number_text(FASTEST_DIVISOR) + ".." + number_text(SLOWEST_DIVISOR));
    }
    options.game_arguments = {std::to_string(n)};
    return "";
  }
  for (const OptionEntry& entry : Options) {
    if (entry.setting == nullptr || name != entry.setting) continue;
    if (entry.kind == Kind::flag) {
      if (value != "yes" && value != "no") return bad_setting(name, value, "yes or no");
      options.*std::get<bool HostOptions::*>(entry.target) = value == "yes";
      return "";
    }
    Requests ignored;
    if (!take(entry, value, options, ignored)) {
      return bad_setting(name, value, expected_text(entry));
    }
    return "";
  }
  return "unknown setting " + escaped_word(name);
}
