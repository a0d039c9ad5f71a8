// Recordings of any content, as a stranger may hand one over: the reader never crashes, what
// it takes is within its bounds (names that are plain DOS names of the drive's root, carried
// bytes that match their digests, places of 0..10), a refusal quotes no control byte, and
// what it took, written again, reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/script/recording_heading.h"
#include "host/script/script.h"

namespace {

// Aborts on a broken rule, which the fuzzer records as a crash; unlike assert, it still works when
// NDEBUG is set.
void check(bool holds) {
  if (!holds) std::abort();
}

// Rebuilds the recording's text from the parsed fields alone: opening lines, files, claims, then
// the end line. The end line is written only for a heading that has ended, so an unfinished
// recording must also read back as unfinished.
std::string written(const RecordingHeading& heading) {
  std::string text = recording_opening_lines(heading.program, heading.date, heading.memory_kb,
                                             heading.refresh_hz, heading.game_arguments);
  for (const RecordedFile& file : heading.files) text += recorded_file_lines(file);
  for (const RaceClaim& claim : heading.claims) text += race_claim_line(claim);
  if (heading.ended) text += recording_end_line(heading.end_status, heading.end_retraces);
  return text;
}

// Compares field by field. The list sizes are compared first, so the loops below can index b with
// a's positions.
bool same(const RecordingHeading& a, const RecordingHeading& b) {
  if (a.program != b.program || a.memory_kb != b.memory_kb || a.refresh_hz != b.refresh_hz ||
      a.date.year != b.date.year || a.date.month != b.date.month || a.date.day != b.date.day ||
      a.game_arguments != b.game_arguments || a.files.size() != b.files.size() ||
      a.claims.size() != b.claims.size() || a.ended != b.ended || a.end_status != b.end_status ||
      a.end_retraces != b.end_retraces) {
    return false;
  }
  for (size_t i = 0; i < a.files.size(); ++i) {
    if (a.files[i].name != b.files[i].name || a.files[i].digest != b.files[i].digest ||
        a.files[i].carried != b.files[i].carried || a.files[i].contents != b.files[i].contents) {
      return false;
    }
  }
  for (size_t i = 0; i < a.claims.size(); ++i) {
    const RaceClaim &x = a.claims[i], &y = b.claims[i];
    if (x.course != y.course || x.finished != y.finished || x.hundredths != y.hundredths ||
        x.rank != y.rank || x.name != y.name || x.date != y.date || x.title != y.title) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Script script;
  std::string error;
  if (!parse_script(text, script, error)) {
    // The cast matters where char is signed: a byte such as 0x80 would otherwise be negative. Line
    // breaks fail here too, so a refusal stays on one line.
    for (char c : error) check(static_cast<uint8_t>(c) >= 0x20 && static_cast<uint8_t>(c) < 0x7F);
    return 0;
  }
  const RecordingHeading* heading = script.recording();
  // A script that parses but holds no recording is a valid outcome with nothing more to check.
  if (heading == nullptr) return 0;
  check(heading->files.size() <= MOST_RECORDED_FILES);
  check(heading->claims.size() <= MOST_RACE_CLAIMS);
  size_t carried = 0;
  for (const RecordedFile& file : heading->files) {
    std::string folded;
    // The stored name must already be in folded form, so folding it again changes nothing. A
    // claim's course below need only be recordable.
    check(recordable_file_name(file.name, folded) && folded == file.name);
    // A file that is not carried has only a digest, so there are no contents to hash against it.
    check(!file.carried || sha256(file.contents) == file.digest);
    check(file.contents.size() <= MOST_CARRIED_BYTES);
    carried += file.contents.size();
  }
  // The total has its own bound: files that each keep within MOST_CARRIED_BYTES could still exceed
  // it together.
  check(carried <= MOST_CARRIED_TOTAL);
  for (const RaceClaim& claim : heading->claims) {
    std::string folded;
    check(recordable_file_name(claim.course, folded));
    check(claim.rank >= 0 && claim.rank <= 10);
  }
  check(heading->memory_kb <= 640 && heading->refresh_hz >= 10 && heading->refresh_hz <= 500);

  Script again;
  // Parsed into a second Script, so the first heading stays intact for the comparison. A failure
  // to parse the rewritten text is a finding in itself.
  check(parse_script(written(*heading), again, error));
  check(again.recording() != nullptr && same(*again.recording(), *heading));
  return 0;
}
