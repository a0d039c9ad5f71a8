// MS-DOS and its C runtime as the game sees them: the standard output stream to the console,
// files on the current drive, the heap, the process and the date.
//
// Paths are DOS paths: "A:\TALMORIX.PRF", "\SLOPE.MAP" or "SLOPE.MAP" (relative to the current
// directory, the root of A:). Names are looked up without regard to case, "\" separates the
// parts, and ".." above the root stays at the root.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/face/dos_codes.h"
#include "platform/face/dos_date.h"

// ---- files ---------------------------------------------------------------------------------
// Modes as fopen takes them: "r"/"rt" read text, "rb" read binary, "w"/"wt" write text,
// "wb" write binary. Text reading drops a CR before LF and ends the file at Ctrl-Z (1Ah);
// text writing turns each LF into CR LF. A file opened for writing replaces the old one only
// when it is closed complete: until dos_fclose the old file stays as it was.
struct DosFile;

DosFile* dos_fopen(const char* path, const char* mode);  // nullptr when it cannot be opened
int dos_fclose(DosFile* file);                           // 0, or -1 when the write failed
char* dos_fgets(char* buffer, int size, DosFile* file);  // as fgets
size_t dos_fread(void* buffer, size_t size, size_t count, DosFile* file);
size_t dos_fwrite(const void* buffer, size_t size, size_t count, DosFile* file);
int dos_fputs(const char* text, DosFile* file);
int dos_fprintf(DosFile* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
int dos_ferror(DosFile* file);  // as ferror: nonzero once a read or a write of the file failed

// ---- errors --------------------------------------------------------------------------------
// INT 21h function 59h: the extended error code (dos_codes.h) of the last DOS call that failed
// (a null dos_fopen, a failing dos_fclose, a read or a write that failed), 0 when none has.
int dos_extended_error();

// ---- standard output -----------------------------------------------------------------------
// The standard output stream: the bytes go to the DOS console (text mode, so LF goes out as
// CR LF), which interprets the PC-9801 escape sequences and Shift-JIS text. Every call has
// reached the console when it returns.
int dos_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int dos_puts_stdout(const char* text);  // the bytes as they are, no line end added

// ---- memory --------------------------------------------------------------------------------
// The heap: blocks of the bounded arena of the machine. Each block costs its size rounded up
// to a paragraph (16 bytes) plus one paragraph of the allocator's own; nullptr when the arena
// cannot give that much. far_malloc takes any size (the huge allocator for blocks over 64 KB).
void* far_malloc(uint32_t size);
void far_free(void* block);

// ---- the process ---------------------------------------------------------------------------
// INT 21h function 4Ch: ends the program with the status. Never returns.
[[noreturn]] void dos_exit(int status);

// ---- the date ------------------------------------------------------------------------------
void dos_getdate(DosDate* date);  // INT 21h function 2Ah
