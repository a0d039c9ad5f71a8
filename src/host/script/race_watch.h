// The races of a run, as the machine's text screen shows them: the host sees no variable of
// the game, so it reads what the race and the ranking screen draw.
//
// - The race: its clock stands in big characters on text row 0 (each character 2 x 2 glyphs
//   of the game's font, digit d the glyphs 130 + 4d to 133 + 4d, a blank 214, the marks ':'
//   and ';' 170 and 174): minutes at columns 40 and 44 (a leading blank for a zero), seconds
//   at 52 and 56, hundredths at 64 and 68. While it shows, a race is under way; its value
//   when it goes is the race's time (the clock stands still from the goal to the end of the
//   run-out).
// - The ranking screen: "SCORE RANKING TOP 10" at row 2, column 21 says the race before it
//   was finished (an aborted race goes back to the course selection); the name grid at rows
//   19 to 22 that the new time entered; "PUSH MOUSE BUTTON TO TITLE" at row 20, column 15
//   that the list of rows 8 to 17 is final. The new row is the last one with the race's time
//   (an equal time goes after the ones there), and its name and date are read from it; the
//   course's title from row 4.
// - The course: the last course map the program opened before the race (the main loop reads
//   the picked map after the selection has read the first line of every map).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/script/recording_heading.h"

class RaceWatch {
 public:
  // A file the program opened for reading, by its DOS name as the drive folds it.
  void note_file(const std::string& name);
  // At each retrace: what the screen shows now.
  void look();
  // The run ended: a race under way, or a ranking not yet final, counts as aborted.
  void finish();
  // The races that ended since the last take, in their order.
  std::vector<RaceClaim> take();

 private:
  enum class State { idle, racing, ended, ranking };
  void end_race(bool finished);

  State state_ = State::idle;
  std::string last_course_;  // the last course map opened
  std::string course_;       // the course of the race under way
  uint32_t clock_ = 0;       // its clock when last seen
  bool grid_seen_ = false;
  std::vector<RaceClaim> ended_;
};

// The race clock on the text screen now, in hundredths; false when none shows.
bool read_race_clock(uint32_t& hundredths);
