// The files of the running program, as the DOS file handles hold them.
#pragma once

#include <cstdarg>
#include <string>

// Every open file closed; a file being written is discarded, its old contents kept.
void files_close_all();
// The DOS error code of the last file call that failed (function 59h), 0 for none since the
// last files_close_all.
int files_last_error();

// printf's formatting of the C library, for the formatted writes of the runtime: false when
// the format cannot be formatted.
bool format_text(const char* format, va_list arguments, std::string* text);
