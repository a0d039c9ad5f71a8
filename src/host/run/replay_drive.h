// The drive a recording is replayed on: a scratch directory of its own, holding the game
// files the recording names (taken from the replayer's game directory, each checked against
// its digest) and the files it carries, and nothing else. The replay reads the files its run
// read and writes its scores there, never among the player's; the directory goes when the
// replay ends.
#pragma once

#include <string>

#include "host/script/recording_heading.h"

class ReplayDrive {
 public:
  ReplayDrive() = default;
  ~ReplayDrive();
  ReplayDrive(const ReplayDrive&) = delete;
  ReplayDrive& operator=(const ReplayDrive&) = delete;

  // Makes the drive from `game_directory` (read through the drive, as the game reads it).
  // "" when made, else what stands in the way: "DESCENT.MAP differs from the one the run
  // read", "TALMORIX.FNT is not in the game directory", or why the scratch directory could
  // not be made. Resets the machine on the way.
  std::string make(const RecordingHeading& heading, const std::string& game_directory);
  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
};
