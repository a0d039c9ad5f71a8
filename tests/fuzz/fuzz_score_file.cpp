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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_drive_put("COURSE.SCR", data, size);
  program_directory[0] = '\0';
  read_score_file("COURSE.SCR");
  check_table();
  RankTable first;
  std::memcpy(first, rank_table, sizeof first);
  write_score_file("COURSE.SCR");
  read_score_file("COURSE.SCR");
  check_table();
  for (int i = 0; i < 10; ++i) {
    if (std::memcmp(first[i].name, rank_table[i].name, 11) != 0 ||
        first[i].time_key != rank_table[i].time_key ||
        std::strcmp(first[i].date, rank_table[i].date) != 0) {
      std::abort();
    }
  }
  RankEntry row = first[9];
  std::memcpy(row.name, "NEW ROW   ", 11);
  row.time_key = first[size % 10].time_key;
  int16_t old_file = 0;
  int error = 0;
  if (save_new_row("COURSE.SCR", row, &old_file, &error) != SCORE_FILE_WRITTEN ||
      old_file != SCORE_FILE_READ) {
    std::abort();
  }
  check_table();
  // Before the first row of a slower time; the rows after it move down and the last goes.
  int place = 0;
  while (place < 10 && first[place].time_key <= row.time_key) ++place;
  for (int i = 0; i < 10; ++i) {
    const RankEntry& expected = i < place ? first[i] : i == place ? row : first[i - 1];
    if (std::memcmp(expected.name, rank_table[i].name, 11) != 0 ||
        expected.time_key != rank_table[i].time_key || std::strcmp(expected.date, rank_table[i].date) != 0) {
      std::abort();
    }
  }
  return 0;
}
