// The ranking screen after a finished race, with the name entry on the character grid.
#pragma once

#include <cstdint>

extern char last_name[11];
// What the name field and the grid cover while the grid is up: the field's block, then the
// grid's (each 4 + 4 x width x height bytes).
constexpr int SAVE_AREA_SIZE = 644 + 5124;
extern uint8_t save_area[SAVE_AREA_SIZE];

// The course's title and score file name come from the course selection.
void run_ranking_screen(int16_t minutes, int16_t seconds, int16_t hundredths,
                        const char* course_title, const char* score_file);
void enter_name(char* name, int16_t place);
void draw_name_grid(bool show, int16_t place);
void wait_button_or_key();
// The top 10 of rank_table from text row `row` on (the course selection shows it too).
void draw_rank_list(int16_t row);
