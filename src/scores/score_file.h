// Score files: the top-10 ranking of a course, read, written, added to and listed.
#pragma once

#include <cstdint>

struct RankEntry {
  uint16_t time_key;
  int16_t minutes;
  int16_t seconds;
  int16_t hundredths;
  char name[11];
  char date[9];
};
using RankTable = RankEntry[10];
extern RankTable rank_table;

// What read_score_file found: the table holds the file's rows, or the default ranking.
constexpr int16_t SCORE_FILE_READ = 0;
constexpr int16_t SCORE_FILE_MISSING = 1;
constexpr int16_t SCORE_FILE_UNREADABLE = 2;  // there, but a DOS call refused it or failed
int16_t read_score_file(const char* name);
// What write_score_file and save_new_row report (the original's one caller ignored it).
constexpr int16_t SCORE_FILE_WRITTEN = 255;
constexpr int16_t SCORE_FILE_NOT_WRITTEN = 0;
int16_t write_score_file(const char* name);
// The ranking with a new row saved to the file as it is at that moment: the file opened for
// writing (which holds the other copies of the game on the same directory off it until it is
// closed), read again, the row put in as insert_time puts a time, and written. rank_table is
// then what was written; *old_file says what the new read found, *write_error the DOS error
// code of a write that failed (0 when it did not).
int16_t save_new_row(const char* name, const RankEntry& row, int16_t* old_file, int* write_error);
int16_t insert_time(int16_t minutes, int16_t seconds, int16_t hundredths);
