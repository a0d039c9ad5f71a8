// The numbers of DOS that the game and the drive both name: the longest path and the
// extended error codes of function 59h.
#pragma once

// The longest DOS path the drive takes, terminator included; a longer one does not open.
constexpr int DOS_PATH_MAX = 260;

constexpr int DOS_FILE_NOT_FOUND = 0x02;
constexpr int DOS_PATH_NOT_FOUND = 0x03;
constexpr int DOS_TOO_MANY_OPEN_FILES = 0x04;
constexpr int DOS_ACCESS_DENIED = 0x05;  // also a directory, a link or a device in the way
constexpr int DOS_WRITE_FAULT = 0x1D;
constexpr int DOS_READ_FAULT = 0x1E;
constexpr int DOS_SHARING_VIOLATION = 0x20;  // another program holds the file
constexpr int DOS_DISK_FULL = 0x27;
