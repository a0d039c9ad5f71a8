// Score files: ten text lines, best time first, each "name key date" in fixed columns.
#include "scores/score_file.h"

#include <cstring>

#include "platform/face/dos.h"
#include "text/program_paths.h"

RankTable rank_table;

namespace {

// A line is read with this buffer: at most 69 characters arrive at once.
constexpr int LINE_SIZE = 70;
constexpr int NAME_LENGTH = 10;
constexpr int DATE_LENGTH = 8;

constexpr char DefaultName[] = "----------";
constexpr char DefaultDate[] = "00/00/00";
constexpr uint16_t DEFAULT_KEY = 6 * 6000 + 30 * 100;  // 6:30.00

void set_derived_time(RankEntry& row) {
  const uint16_t whole_seconds = row.time_key / 100;
  row.hundredths = static_cast<int16_t>(row.time_key % 100);
  row.seconds = static_cast<int16_t>(whole_seconds % 60);
  row.minutes = static_cast<int16_t>(whole_seconds / 60);
}

void set_default_row(RankEntry& row) {
  std::memcpy(row.name, DefaultName, sizeof row.name);
  std::memcpy(row.date, DefaultDate, sizeof row.date);
  row.time_key = DEFAULT_KEY;
  set_derived_time(row);
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Printable ASCII: what the game itself ever puts into a name or a date.
bool is_printable(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 32 && u <= 126;
}

// One line of the file, without its line end, into a row. A name keeps its first ten
// characters as they are, blanks included; the key and the date follow after blanks.
// MENDED M02: nothing of a line was checked, so a short line, a key of more than 16 bits (read
// into 16 bits, it wrapped round to a fast time) or a long date left a row that broke the
// list and was written back broken. Now a byte outside printable ASCII in a name becomes a
// blank, a line without a key of 0..65535 stands for a lost row and gives the default row,
// and a date that is not one to eight printable characters gives "00/00/00".
void parse_row(const char* line, RankEntry& row) {
  int i = 0;
  for (; i < NAME_LENGTH && line[i] != '\0'; ++i) {
    row.name[i] = is_printable(line[i]) ? line[i] : ' ';
  }
  for (int j = i; j < NAME_LENGTH; ++j) {
    row.name[j] = ' ';
  }
  row.name[NAME_LENGTH] = '\0';

  const char* p = line + i;
  while (is_blank(*p)) {
    ++p;
  }
  uint32_t key = 0;
  const char* digits = p;
  while (*p >= '0' && *p <= '9' && key <= 0xFFFF) {
    key = key * 10 + static_cast<uint32_t>(*p - '0');
    ++p;
  }
  if (p == digits || key > 0xFFFF || !(*p == '\0' || is_blank(*p))) {
    set_default_row(row);
    return;
  }
  row.time_key = static_cast<uint16_t>(key);
  set_derived_time(row);

  while (is_blank(*p)) {
    ++p;
  }
  int length = 0;
  bool printable = true;
  while (p[length] != '\0' && !is_blank(p[length])) {
    printable = printable && is_printable(p[length]);
    ++length;
  }
  if (length == 0 || length > DATE_LENGTH || !printable) {
    std::memcpy(row.date, DefaultDate, sizeof row.date);
  } else {
    std::memcpy(row.date, p, static_cast<size_t>(length));
    row.date[length] = '\0';
  }
}

// One piece of a line as dos_fgets reads it, and whether it ends with the line end. A
// byte 0 inside the line would hide the real length from strlen, so the buffer is filled
// beforehand: the piece ends at the last 0, the terminator that dos_fgets put after it.
bool read_piece(DosFile* file, char* buffer, bool* line_end) {
  std::memset(buffer, 0x7F, LINE_SIZE);
  if (dos_fgets(buffer, LINE_SIZE, file) == nullptr) {
    return false;
  }
  int length = LINE_SIZE - 1;
  while (length > 0 && buffer[length] != '\0') {
    --length;
  }
  *line_end = length > 0 && buffer[length - 1] == '\n';
  if (*line_end) {
    buffer[length - 1] = '\0';
  }
  return true;
}

// The next line into buffer, without its line end; false at the end of the file.
// MENDED M02: the rest of a line too long for the buffer was read as the next row, shifting every
// row after it; it is now passed over.
bool read_line(DosFile* file, char* buffer) {
  bool line_end = false;
  if (!read_piece(file, buffer, &line_end)) {
    return false;
  }
  char rest[LINE_SIZE];
  while (!line_end && read_piece(file, rest, &line_end)) {
  }
  return true;
}

void put_two_digits(char* target, unsigned value) {
  target[0] = static_cast<char>('0' + value / 10 % 10);
  target[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

int16_t read_score_file(const char* name) {
  char path[DOS_PATH_MAX];
  DosFile* file = program_file_path(name, path) ? dos_fopen(path, "r") : nullptr;
  if (file == nullptr) {
    for (RankEntry& row : rank_table) {
      set_default_row(row);
    }
    const int error = dos_extended_error();
    return error == DOS_FILE_NOT_FOUND || error == DOS_PATH_NOT_FOUND ? SCORE_FILE_MISSING
                                                                      : SCORE_FILE_UNREADABLE;
  }
  char line[LINE_SIZE];
  for (RankEntry& row : rank_table) {
    if (read_line(file, line)) {
      parse_row(line, row);
    } else {
      set_default_row(row);
    }
  }
  // A read that failed looks like the end of the file to dos_fgets.
  const int16_t found = dos_ferror(file) ? SCORE_FILE_UNREADABLE : SCORE_FILE_READ;
  dos_fclose(file);
  return found;
}

namespace {

bool write_rows(DosFile* file) {
  bool written = true;
  for (const RankEntry& row : rank_table) {
    written = dos_fprintf(file, "%-10s %5u %s\n", row.name, static_cast<unsigned>(row.time_key),
                          row.date) >= 0 &&
              written;
  }
  return written;
}

// The place a time of this key takes: after every row of the same key or a better one.
int place_for(uint16_t key) {
  int place = 0;
  while (place < 10 && rank_table[place].time_key <= key) {
    ++place;
  }
  return place;
}

}  // namespace

int16_t write_score_file(const char* name) {
  char path[DOS_PATH_MAX];
  DosFile* file = program_file_path(name, path) ? dos_fopen(path, "w") : nullptr;
  if (file == nullptr) {
    return SCORE_FILE_NOT_WRITTEN;
  }
  write_rows(file);
  // The drive puts the new file in place of the old one only when it closed complete.
  return dos_fclose(file) == 0 ? SCORE_FILE_WRITTEN : SCORE_FILE_NOT_WRITTEN;
}

int16_t save_new_row(const char* name, const RankEntry& row, int16_t* old_file, int* write_error) {
  // MENDED M09: the ranking was read when the course was shown and written back after the race
  // from that one reading, so a copy of the game on the same directory that saved meanwhile
  // lost its row. The file is now read again once the drive holds the other writers off, and
  // the new row goes into what is there at that moment.
  const RankEntry kept = row;  // the table is read anew below
  char path[DOS_PATH_MAX];
  DosFile* file = program_file_path(name, path) ? dos_fopen(path, "w") : nullptr;
  *write_error = file == nullptr ? dos_extended_error() : 0;
  // Read even when the write cannot be made, so that the player hears what became of the
  // old file.
  *old_file = read_score_file(name);
  if (file == nullptr) {
    return SCORE_FILE_NOT_WRITTEN;
  }
  const int place = place_for(kept.time_key);
  if (place < 10) {
    for (int i = 9; i > place; --i) {
      rank_table[i] = rank_table[i - 1];
    }
    rank_table[place] = kept;
  }
  const bool written = write_rows(file);
  if (dos_fclose(file) != 0 || !written) {
    *write_error = dos_extended_error();
    return SCORE_FILE_NOT_WRITTEN;
  }
  return SCORE_FILE_WRITTEN;
}

int16_t insert_time(int16_t minutes, int16_t seconds, int16_t hundredths) {
  const int32_t full_key = int32_t{minutes} * 6000 + int32_t{seconds} * 100 + hundredths;
  // MENDED M03: the key was taken in 16 bits, so a time of 10:55.36 or more wrapped round to a
  // fast one and took a top place. Such a time now never enters the ranking.
  if (full_key < 0 || full_key > 0xFFFF) {
    return 0;
  }
  const auto key = static_cast<uint16_t>(full_key);
  const int place = place_for(key);
  if (place == 10) {
    return 0;
  }
  for (int i = 9; i > place; --i) {
    rank_table[i] = rank_table[i - 1];
  }
  RankEntry& row = rank_table[place];
  std::memset(row.name, ' ', NAME_LENGTH);
  row.name[NAME_LENGTH] = '\0';
  row.time_key = key;
  row.minutes = minutes;
  row.seconds = seconds;
  row.hundredths = hundredths;
  DosDate today;
  dos_getdate(&today);
  put_two_digits(row.date, today.month);
  row.date[2] = '/';
  put_two_digits(row.date + 3, today.day);
  row.date[5] = '/';
  put_two_digits(row.date + 6, today.year % 100u);
  row.date[8] = '\0';
  return static_cast<int16_t>(place + 1);
}
