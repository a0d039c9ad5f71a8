// Score files of any content: every row ends up with a terminated ten-character name, a key
// and a terminated date of at most eight characters, what is written back reads the same, and
// a new row saved into it lands in its place.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "text/program_paths.h"
#include "fuzz/fuzz_drive.h"
#include "scores/score_file.h"

namespace {

void check_table() {
  for (const RankEntry& row : rank_table) {
    if (std::strlen(row.name) != 10 || std::strlen(row.date) > 8) {
      std::abort();
    }
  }
}

bool same_row(const RankEntry& a, const RankEntry& b) {
  return std::memcmp(a.name, b.name, 11) == 0 && a.time_key == b.time_key &&
         std::strcmp(a.date, b.date) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_drive_put("COURSE.SCR", data, size);
  program_directory[0] = '\0';
  if (read_score_file("COURSE.SCR") != SCORE_FILE_READ) {
    std::abort();
  }
  check_table();
  RankTable first;
  std::memcpy(first, rank_table, sizeof first);
  // A new row saved into the file (read again by the save): before the first row of a slower
  // time, the rows after it moved down and the last gone.
  RankEntry row = first[9];
  std::memcpy(row.name, "NEW ROW   ", 11);
  row.time_key = first[size % 10].time_key;
  int16_t old_file = 0;
  int error = 0;
  if (save_new_row("COURSE.SCR", row, &old_file, &error) != SCORE_FILE_WRITTEN ||
      old_file != SCORE_FILE_READ) {
    std::abort();
  }
  int place = 0;
  while (place < 10 && first[place].time_key <= row.time_key) ++place;
  RankTable expected;
  for (int i = 0; i < 10; ++i) expected[i] = i < place ? first[i] : i == place ? row : first[i - 1];
  // What was saved reads back the same.
  for (int pass = 0; pass < 2; ++pass) {
    check_table();
    for (int i = 0; i < 10; ++i) {
      if (!same_row(expected[i], rank_table[i])) std::abort();
    }
    read_score_file("COURSE.SCR");
  }
  return 0;
}
