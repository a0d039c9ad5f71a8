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

void read_score_file(const char* name);
// What write_score_file reports: its one caller ignored it.
constexpr int16_t SCORE_FILE_WRITTEN = 255;
constexpr int16_t SCORE_FILE_NOT_WRITTEN = 0;
int16_t write_score_file(const char* name);
int16_t insert_time(int16_t minutes, int16_t seconds, int16_t hundredths);
void draw_rank_list(int16_t row);
