// The race clock and the text over the race: big characters, the start signal, the late-frame
// mark; the frame pace and the course start.
#pragma once

#include <cstdint>

struct RaceClockFields {
  int16_t minutes;
  int16_t seconds;
  int16_t hundredths;
};
extern RaceClockFields RaceClock;

extern const char BigCharacterSet[];  // "0123456789:;READYGOL! "

void pace_frame(uint16_t frames);
void advance_clock(int16_t countdown, int16_t goal, int16_t start_below);
void set_up_course_start();
void show_start_signal(int16_t count);
int16_t big_char_index(const char* text, char c);
void draw_big_char(int16_t column, int16_t row, uint16_t attribute, char c);
void draw_big_string(int16_t column, int16_t row, uint16_t attribute, const char* text);
void draw_big_number(int16_t column, int16_t row, uint16_t attribute, int16_t value,
                     int16_t digits, int16_t blank_leading);
