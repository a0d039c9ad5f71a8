// The files a run read from its drive, seen through the drive's open observer: each file at
// its first open, with its digest and, where the recording is to carry it, its bytes.
//
// A file counts at its first open only: what a later open finds is what the run itself wrote
// or read before, which its replay writes and reads alike. A file that the first open did not
// find, or that the run opened first for writing, is not the player's and is not recorded.
//
// The recording carries a file of the player's own: one read from the score directory, a
// score file wherever it lies, and any file that the program's own game directory (the one
// beside the executable, which a replay elsewhere has too) does not hold byte for byte. The
// others it names by their digests only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/script/recording_heading.h"

class RunFiles {
 public:
  // `shipped`: the program's own game directory ("" to carry every file read).
  // `on_read`: told of every file opened for reading, by its folded name (the race watch).
  RunFiles(std::string shipped, std::function<void(const std::string& name)> on_read);
  ~RunFiles();
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;

  // Sets the drive's open observer to this one (after the machine's reset).
  void watch();
  // The files first read since the last take.
  std::vector<RecordedFile> take();
  // Said of a file the recording could not take (a path below the root, one too large to
  // carry): what to tell the player, since the last take.
  std::vector<std::string> take_problems();

  void opened(const char* dos_path, int descriptor, bool from_overlay);

 private:
  bool shipped_has(const std::string& name, const std::string& contents) const;

  std::string shipped_;
  std::function<void(const std::string&)> on_read_;
  std::vector<std::string> seen_;  // folded names opened so far
  std::vector<RecordedFile> new_;
  std::vector<std::string> problems_;
};
