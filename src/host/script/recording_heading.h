// What a recording says of its run besides its input: the program and the options that made
// it, the game files the run read (each by its SHA-256 digest, and the player's own ones
// carried whole), the result of each race as the recorder saw it (its claims) and how the run
// ended. All of it stands in lines that begin "#:", which a script reads as comments, so that
// a recording stays a script; docs/recordings.md gives the format.
//
// A recording is input from strangers: every line is bounded and checked, and a carried
// file's name is a plain DOS name of the drive's root, never a path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/script/sha256.h"
#include "platform/face/dos.h"

constexpr int RECORDING_FORMAT = 1;
// The most a recording may carry: files, the bytes of one, the bytes of all, races.
constexpr size_t MOST_RECORDED_FILES = 64;
constexpr size_t MOST_CARRIED_BYTES = static_cast<size_t>(1) << 20;
constexpr size_t MOST_CARRIED_TOTAL = static_cast<size_t>(8) << 20;
constexpr size_t MOST_RACE_CLAIMS = 10000;
// Carried bytes a `#: data` line holds at most (as base64, 4/3 as many characters).
constexpr size_t CARRIED_BYTES_A_LINE = 3072;

struct RecordedFile {
  std::string name;  // the DOS name, as the drive folds it: "DESCENT.MAP"
  Sha256Digest digest{};
  bool carried = false;  // the bytes travel in the recording
  std::string contents;  // carried: the bytes
};

// A race as the ranking showed it (race_watch.h).
struct RaceClaim {
  std::string course;       // the course map's DOS name
  bool finished = false;    // false: aborted before the ranking
  uint32_t hundredths = 0;  // finished: the time, in hundredths of the clock
  int rank = 0;             // 1..10, 0 when the time did not enter the top 10
  std::string name;         // the name it earned, as the ranking shows it (UTF-8); "" for none
  std::string date;         // as the ranking shows it ("26/12/24"); "" for none
  std::string title;        // the course's title as the ranking shows it
};

struct RecordingHeading {
  std::string program;  // "talmorix 1.0.0"
  bool has_options = false;
  DosDate date{2000, 1, 1};
  unsigned memory_kb = 512;
  double refresh_hz = 56.42;
  std::vector<std::string> game_arguments;
  std::vector<RecordedFile> files;
  std::vector<RaceClaim> claims;
  bool ended = false;  // the run's end was written: the recording is whole
  int end_status = 0;
  uint64_t end_retraces = 0;
};

// The lines of each part, each ending in "\n".
std::string recording_opening_lines(const std::string& program, const DosDate& date,
                                    unsigned memory_kb, double refresh_hz,
                                    const std::vector<std::string>& game_arguments);
std::string recorded_file_lines(const RecordedFile& file);
std::string race_claim_line(const RaceClaim& claim);
std::string recording_end_line(int status, uint64_t retraces);

// A time as the ranking shows it: 0′17″08.
std::string ranking_time_text(uint32_t hundredths);

// Reads the "#:" lines of a recording, one at a time, in their order.
class RecordingReader {
 public:
  // True when `line` is one of the recording's lines (and then taken into the heading or
  // refused with `problem` set); false for any other line of the script.
  bool take(const std::string& line, std::string& problem);
  // After the last line: "" when the heading is whole, else what is missing.
  std::string finish() const;
  bool is_recording() const { return opened_; }
  RecordingHeading& heading() { return heading_; }

 private:
  std::string take_directive(const std::vector<std::string>& words);

  RecordingHeading heading_;
  bool opened_ = false;
  size_t carry_left_ = 0;  // bytes of the last carried file still to come in `data` lines
  size_t carried_total_ = 0;
};

// A DOS file name that a recording may name: one part of the drive's root, as the drive
// checks and folds names, in its folded form. False for anything else (a path, "..", a
// device, bytes the drive refuses).
bool recordable_file_name(const std::string& name, std::string& folded);
