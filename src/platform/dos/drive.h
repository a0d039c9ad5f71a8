// Drive A: on a host directory. DOS paths are resolved here, part by part and without regard
// to case, through descriptors of the drive's own directories (never through a host path
// string), so that a name never reaches outside the directory, never follows a symbolic link
// and never passes to the host as it was written.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/config.h"

// The name of a file being written until it is closed complete: this prefix and six
// characters, hidden beside its target. The drive never finds such a name.
constexpr std::string_view TEMPORARY_PREFIX = ".talmorix-";

// Mounts the drive; temporaries left by a writer killed an hour or more ago are cleared away.
void drive_reset(const MachineConfig& config);
void drive_unmount();  // every descriptor and lock of the drive given back

// An existing regular file of the drive (the score overlay first), opened for reading: its
// host descriptor (and in *shown, when given, the file as the host's messages name it), or -1
// with the DOS error code in *error. A file that is there and cannot be opened is said.
int drive_open_for_reading(const char* dos_path, int* error, std::string* shown = nullptr);

// A file being written: a temporary beside its target in the target's directory, which the
// writer holds locked against the writers of other processes until the end.
struct DriveWrite {
  int directory = -1;        // the target's directory
  std::string target;        // the host name the file gets at the end
  std::string temporary;     // where the contents grow until then
  int descriptor = -1;       // of the temporary
  unsigned permissions = 0;  // what the file gets
  std::string shown;         // the file as the host's messages name it
};

// Starts a write of the file under this path: false with the DOS error code, said, when the name
// cannot be written (missing directory, a directory or a link in its place, a file the drive
// could not read, no room, another process's writer holding the directory longer than a
// writer ever takes). The old file stays as it was until drive_finish_write.
bool drive_start_write(const char* dos_path, DriveWrite* write, int* error);
// Puts the temporary, already flushed and closed, in place of the target; false with the DOS
// error code, said, (and nothing replaced) when it cannot be. Either way the lock is let go.
bool drive_finish_write(DriveWrite* write, int* error);
// The temporary removed, nothing replaced, the lock let go.
void drive_abandon_write(DriveWrite* write);

// A file of the drive that could not be read or written for a reason of the host (no
// permission, too many open files, a full disk, a link in its place): said on the machine's
// host_stderr (MachineConfig) as "talmorix: cannot read|write FILE: REASON", and counted.
// A file that is not there is no such failure: DOS programs look for files as a matter of
// course.
void drive_say_failure(const std::string& shown, bool writing, const std::string& reason);
// How many were said since the mount: a run that met one did not do all it was asked.
uint64_t drive_failures();

// How many times since the mount a directory was listed (the others were looked up in a
// listing kept): what a test of many lookups counts.
uint64_t drive_listings_read();

// A read of the file behind this descriptor failed: the drive never replaces that file.
void drive_note_read_failure(int descriptor);

// The drive held in memory (MachineConfig::memory_files), nullptr for none, and the key of a
// DOS path in it: its parts as DOS compares them. False when the path names no file.
std::map<std::string, std::string>* drive_memory_files();
bool drive_memory_key(const char* dos_path, std::string* key);

// How the drive sets a new file's permissions: fchmod, unless a test puts another in its
// place (nullptr gives fchmod back) to meet a file system without modes.
using ModeSetter = int (*)(int descriptor, unsigned permissions);
void drive_set_mode_setter(ModeSetter setter);

// What a host that records a run is told of each file the program opens on the drive, after
// the open and before the program reads: the DOS path, the host descriptor of a file opened
// for reading (-1 when none could be; DRIVE_OPENED_FOR_WRITING for a write), and whether it
// came from the score overlay. It stays through the drive's resets until it is set again.
constexpr int DRIVE_OPENED_FOR_WRITING = -2;
using DriveOpenObserver = void (*)(const char* dos_path, int descriptor, bool from_overlay);
void drive_set_open_observer(DriveOpenObserver observer);  // nullptr for none

// Host errno values as the DOS error codes of function 59h.
int dos_error_from_host(int host_error, bool writing);
