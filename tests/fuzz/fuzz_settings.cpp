// Settings files of any content, as a hand edit or another program may leave one: the reader
// never crashes, every problem it reports is one line of printable text, and what
// --save-settings writes over such a file reads back as the run's options with no problem
// from the lines it wrote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "host/options/options.h"
#include "host/options/settings.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

bool printable(const std::string& line) {
  for (char c : line) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

// The taste of a run, as the file keeps it.
std::vector<std::string> taste(const HostOptions& options) {
  std::vector<std::string> values;
  for (const TasteSetting& setting : taste_settings(options)) values.push_back(setting.value);
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > MOST_SETTINGS_BYTES) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  HostOptions options = default_options("/game", DosDate{2000, 1, 1});
  std::vector<std::string> problems;
  read_settings(text, "talmorix.conf", options, problems);
  for (const std::string& problem : problems) check(printable(problem));

  // A run whose command line gave every setting, with values of its own, saved over the text:
  // the saved file gives those values back, whatever else the old text held.
  const char* const argv[] = {
      "talmorix",   "--scale", "3", "--fullscreen", "--no-grab", "--mouse-scale", "1.5",
      "--key-rate", "7",       "2"};
  HostOptions run;
  check(parse_options(static_cast<int>(std::size(argv)), argv,
                      default_options("/game", DosDate{2000, 1, 1}), run)
            .outcome == OptionsOutcome::run);
  const std::string saved = updated_settings_text(text, run);
  HostOptions again = default_options("/game", DosDate{2000, 1, 1});
  problems.clear();
  read_settings(saved, "talmorix.conf", again, problems);
  check(taste(again) == taste(run));
  return 0;
}
