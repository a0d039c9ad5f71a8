// The runs kept of a session: every race a window or the page plays is recorded from
// power-on, and a race whose claim shows it entered its course's top 10 is kept as a
// recording file of its own in runs/, the session's recording cut at the retrace the race's
// ranking became final. A kept run of a later race of the session carries the races before
// it: a replay must start at power-on, and the game's input of a session is a few kilobytes a
// minute.
//
// A kept run stays as long as the course's score file holds its row (time, name and date as
// the ranking showed them): a later race that pushes it to 11th, or a player who clears the
// score file, removes it. The keeper sees no variable of the game: it knows a run by its
// file's last race claim and a course's ranking by the score file's bytes as the drive wrote
// them.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/script/recording_heading.h"

// What a run ends with when the game ended with 0 and yet a run could not be kept: as a file
// of the drive that could not be written.
constexpr int RUN_NOT_KEPT = 5;
constexpr const char* KEPT_RUN_EXTENSION = ".recording";

// A kept run's file name, without the counter a second one of the same name gets:
// BUNNY-01-2026-12-21T0415-KAZ.recording (course, place, local time kept, name). Every byte
// of the course and the name that is not a letter, a digit, '-' or '_' is written %HH, a
// blank '_': no path separator, no leading dot, nothing a shell or a file manager trips on.
std::string kept_run_name(const RaceClaim& claim, const std::tm& kept_at);

// A row of a score file as the drive wrote it: "NAME______ KEY__ DATE" and CR LF, the name
// padded with blanks to ten, the key the time in hundredths. Lines that do not read as one
// are left out. The name and the date are given as the ranking shows them, as a claim has
// them: each byte the glyph of that code (UTF-8), trailing blanks dropped.
struct ScoreRow {
  std::string name;
  uint32_t hundredths = 0;
  std::string date;
};
std::vector<ScoreRow> score_file_rows(const std::string& bytes);

// Told of each kept run's file name when its file is complete (kept) and after one is
// removed (not kept); the page stores its runs through this.
using KeptRunsObserver = std::function<void(const std::string& name, bool kept)>;

class RunKeeper {
 public:
  // `directory`: where the runs go (made when missing). `score_directories`: where the drive
  // finds a course's score file, the first that holds it first (the score overlay, then the
  // game directory). `now`: the wall clock that dates a kept run.
  RunKeeper(
      std::string directory, std::vector<std::string> score_directories,
      std::function<std::time_t()> now = [] { return std::time(nullptr); });

  void set_observer(KeptRunsObserver observer) { observer_ = std::move(observer); }

  // Removes the kept runs whose score file no longer holds their row, of the course given or
  // of every course ("").
  void prune(const std::string& course = "");
  // A race ended with `claim`; `recording` gives the session's recording up to this moment,
  // whole. A place in the top 10 is kept, and the course's kept runs that its score file no
  // longer holds go.
  void race_ended(const RaceClaim& claim, const std::function<std::string()>& recording);

  // A run could not be kept (said on standard error when it happened).
  bool failed() const { return failed_; }

 private:
  struct Kept {
    std::string file;  // the name in directory_
    RaceClaim claim;   // its last race
  };
  std::vector<Kept> kept_runs() const;
  // The rows of the course's score file; none when it is missing (cleared), nullopt when it
  // is there and cannot be read (then nothing is pruned).
  std::optional<std::vector<ScoreRow>> score_rows(const std::string& course) const;
  bool keep(const RaceClaim& claim, const std::string& text, std::string& problem);

  std::string directory_;
  std::vector<std::string> score_directories_;
  std::function<std::time_t()> now_;
  KeptRunsObserver observer_;
  bool failed_ = false;
};

// The last race claim of a kept run's file, when the file is one (a recording as this keeper
// writes it: its last race finished in the top 10, and after it only the input and the end
// of a run switched off there); nullopt for any other file, such as a --record file.
std::optional<RaceClaim> kept_run_claim(const std::string& path);
