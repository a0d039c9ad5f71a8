// Files on drive A: through the C library's stream calls, with DOS text-mode line ends.
#include "platform/dos/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/drive.h"
#include "platform/face/cpu.h"
#include "platform/face/dos.h"
#include "platform/pc98/clock.h"

struct DosFile {
  FILE* host = nullptr;
  bool writing = false;
  bool text = false;
  bool failed = false;  // a read or a write went wrong: closing a writer keeps the old file
  bool ended = false;   // text mode met Ctrl-Z: nothing after it is read
  bool said = false;    // its failure was said on the host's standard error
  std::string shown;    // the file as the host's messages name it ("" in memory)
  DriveWrite write;     // writing: the temporary and the file that the close replaces
  // A file of the drive held in memory: its key, and what a writer wrote.
  std::string memory_key;
  char* memory_bytes = nullptr;
  size_t memory_size = 0;
};

namespace {

// FAITHFUL F15: DOS gives a process 20 handles, five of them taken by the standard devices, so a
// program that forgets to close its files runs out at the sixteenth.
constexpr size_t HANDLES_FOR_FILES = 15;
constexpr int CTRL_Z = 0x1A;

std::vector<DosFile*> open_files;
int last_error = 0;

bool fail_with(int error) {
  last_error = error;
  return false;
}

// A read or a write of a file of the host that failed, said once a file.
void say_failure(DosFile* file, int host_error) {
  if (!file->said && !file->shown.empty()) {
    file->said = true;
    drive_say_failure(file->shown, file->writing, std::strerror(host_error));
  }
}

bool parse_mode(const char* mode, bool* writing, bool* text) {
  if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w')) {
    return false;
  }
  *writing = mode[0] == 'w';
  *text = true;
  if (mode[1] == 't' || mode[1] == 'b') {
    *text = mode[1] == 't';
    return mode[2] == '\0';
  }
  return mode[1] == '\0';
}

DosFile* open_in_memory(const char* path, bool writing) {
  std::map<std::string, std::string>& files = *drive_memory_files();
  std::string key;
  auto found = drive_memory_key(path, &key) ? files.find(key) : files.end();
  if (!writing && found == files.end()) {
    fail_with(DOS_FILE_NOT_FOUND);
    return nullptr;
  }
  auto* file = new DosFile;
  file->writing = writing;
  file->memory_key = key;
  file->host = writing ? open_memstream(&file->memory_bytes, &file->memory_size)
                       : fmemopen(found->second.data(), found->second.size(), "rb");
  if (file->host == nullptr) {
    fail_with(DOS_ACCESS_DENIED);
    delete file;
    return nullptr;
  }
  return file;
}

// The writer's bytes become the file, once its stream is closed.
bool finish_in_memory(DosFile* file) {
  (*drive_memory_files())[file->memory_key].assign(file->memory_bytes, file->memory_size);
  std::free(file->memory_bytes);
  return true;
}

DosFile* open_for_writing(const char* path) {
  // MENDED M01: DOS cuts the old file to nothing when it is opened for writing, so a crash or a
  // full disk before the close left half a score file. The new contents go to a file beside
  // the old one instead, renamed over it only when closed complete. The leading dot keeps it
  // out of every DOS name lookup.
  DriveWrite write;
  int error = 0;
  if (!drive_start_write(path, &write, &error)) {
    fail_with(error);
    return nullptr;
  }
  FILE* host = fdopen(write.descriptor, "wb");
  if (host == nullptr) {
    fail_with(dos_error_from_host(errno, true));
    drive_say_failure(write.shown, true, std::strerror(errno));
    drive_abandon_write(&write);
    return nullptr;
  }
  write.descriptor = -1;  // the stream has it now
  auto* file = new DosFile;
  file->host = host;
  file->writing = true;
  file->shown = write.shown;
  file->write = write;
  return file;
}

DosFile* open_for_reading(const char* path) {
  int error = 0;
  std::string shown;
  int descriptor = drive_open_for_reading(path, &error, &shown);
  if (descriptor < 0) {
    fail_with(error);
    return nullptr;
  }
  FILE* host = fdopen(descriptor, "rb");
  if (host == nullptr) {
    fail_with(dos_error_from_host(errno, false));
    drive_say_failure(shown, false, std::strerror(errno));
    close(descriptor);
    return nullptr;
  }
  auto* file = new DosFile;
  file->host = host;
  file->shown = shown;
  return file;
}

bool is_open(DosFile* file) {
  for (DosFile* open : open_files) {
    if (open == file) {
      return true;
    }
  }
  return false;
}

void forget(DosFile* file) {
  for (size_t i = 0; i < open_files.size(); ++i) {
    if (open_files[i] == file) {
      open_files.erase(open_files.begin() + static_cast<long>(i));
      return;
    }
  }
}

// A read that failed: the program may have taken what it got for the whole file, so the drive
// never replaces that file.
void note_read_failure(DosFile* file) {
  if (!file->failed) {
    const int host_error = errno;
    file->failed = true;
    fail_with(dos_error_from_host(host_error, false));
    say_failure(file, host_error);
    drive_note_read_failure(fileno(file->host));
  }
}

// One byte as the program reads it; -1 at the end. The machine's one thread owns every stream,
// so the byte calls go without the C library's stream locks.
int read_byte(DosFile* file) {
  if (file->ended) {
    return -1;
  }
  int c = getc_unlocked(file->host);
  if (c == EOF && std::ferror(file->host)) {
    note_read_failure(file);
    return -1;
  }
  if (c == EOF || !file->text) {
    return c == EOF ? -1 : c;
  }
  if (c == CTRL_Z) {  // FAITHFUL F14: text mode ends the file here, whatever follows
    file->ended = true;
    return -1;
  }
  if (c == '\r') {
    int next = getc_unlocked(file->host);
    if (next == '\n') {
      return '\n';
    }
    if (next != EOF) {
      std::ungetc(next, file->host);
    }
  }
  return c;
}

bool readable(DosFile* file) { return file != nullptr && is_open(file) && !file->writing; }
bool writable(DosFile* file) { return file != nullptr && is_open(file) && file->writing; }

// Writes the bytes with the text mode's line ends; false when the host refused some.
bool write_bytes(DosFile* file, const char* bytes, size_t count, size_t* written) {
  size_t done = 0;
  if (!file->text) {
    done = std::fwrite(bytes, 1, count, file->host);
  } else {
    for (; done < count; ++done) {
      if (bytes[done] == '\n' && putc_unlocked('\r', file->host) == EOF) {
        break;
      }
      if (putc_unlocked(bytes[done], file->host) == EOF) {
        break;
      }
    }
  }
  if (written != nullptr) {
    *written = done;
  }
  if (done != count) {
    if (!file->failed) {
      const int host_error = errno;
      fail_with(dos_error_from_host(host_error, true));
      say_failure(file, host_error);
    }
    file->failed = true;
    return false;
  }
  return true;
}

}  // namespace

void files_close_all() {
  for (DosFile* file : open_files) {
    std::fclose(file->host);
    if (file->writing) {
      drive_abandon_write(&file->write);
      std::free(file->memory_bytes);
    }
    delete file;
  }
  open_files.clear();
  last_error = 0;
}

int dos_extended_error() {
  REGS regs{};
  regs.h.ah = 0x59;
  regs.x.bx = 0;
  int86(0x21, &regs, &regs);
  return regs.x.ax;
}

int files_last_error() { return last_error; }

DosFile* dos_fopen(const char* path, const char* mode) {
  safe_point();
  bool writing = false;
  bool text = false;
  if (!parse_mode(mode, &writing, &text)) {
    fail_with(DOS_ACCESS_DENIED);  // function 3Dh's "invalid access code" as the C runtime maps it
    return nullptr;
  }
  if (open_files.size() >= HANDLES_FOR_FILES) {
    fail_with(DOS_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  DosFile* file = drive_memory_files() != nullptr ? open_in_memory(path, writing)
                  : writing                       ? open_for_writing(path)
                                                  : open_for_reading(path);
  if (file != nullptr) {
    file->text = text;
    open_files.push_back(file);
  }
  return file;
}

int dos_fclose(DosFile* file) {
  safe_point();
  if (file == nullptr || !is_open(file)) {
    fail_with(DOS_ACCESS_DENIED);  // "invalid handle" as the C runtime maps it
    return -1;
  }
  forget(file);
  bool complete = true;
  if (file->writing) {
    int error = DOS_WRITE_FAULT;
    // Each step that fails says why (a full disk shows at the flush or the sync).
    auto host_failed = [file] {
      const int host_error = errno;
      say_failure(file, host_error);
      return fail_with(dos_error_from_host(host_error, true));
    };
    const bool in_memory = drive_memory_files() != nullptr;
    complete = !file->failed && (std::fflush(file->host) == 0 || host_failed()) &&
               (in_memory || fsync(fileno(file->host)) == 0 || host_failed());
    complete = (std::fclose(file->host) == 0 || host_failed()) && complete;
    if (in_memory) {
      complete = complete && finish_in_memory(file);
      if (!complete) std::free(file->memory_bytes);
    } else if (complete) {
      complete = drive_finish_write(&file->write, &error) || fail_with(error);
    } else {
      drive_abandon_write(&file->write);
    }
  } else {
    std::fclose(file->host);
  }
  delete file;
  return complete ? 0 : -1;
}

int dos_ferror(DosFile* file) { return file != nullptr && is_open(file) && file->failed ? 1 : 0; }

char* dos_fgets(char* buffer, int size, DosFile* file) {
  safe_point();
  if (buffer == nullptr || size <= 0 || !readable(file)) {
    return nullptr;
  }
  int length = 0;
  while (length < size - 1) {
    int c = read_byte(file);
    if (c < 0) {
      break;
    }
    buffer[length++] = static_cast<char>(c);
    if (c == '\n') {
      break;
    }
  }
  if (length == 0 && size > 1) {
    return nullptr;
  }
  buffer[length] = '\0';
  return buffer;
}

size_t dos_fread(void* buffer, size_t size, size_t count, DosFile* file) {
  safe_point();
  if (buffer == nullptr || size == 0 || count == 0 || !readable(file)) {
    return 0;
  }
  if (count > SIZE_MAX / size) {
    count = SIZE_MAX / size;
  }
  size_t total = size * count;
  auto* bytes = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  if (!file->text) {
    done = std::fread(bytes, 1, total, file->host);
    if (done < total && std::ferror(file->host)) {
      note_read_failure(file);
    }
  } else {
    for (; done < total; ++done) {
      int c = read_byte(file);
      if (c < 0) {
        break;
      }
      bytes[done] = static_cast<unsigned char>(c);
    }
  }
  return done / size;
}

size_t dos_fwrite(const void* buffer, size_t size, size_t count, DosFile* file) {
  safe_point();
  if (buffer == nullptr || size == 0 || count == 0 || !writable(file)) {
    return 0;
  }
  if (count > SIZE_MAX / size) {
    count = SIZE_MAX / size;
  }
  size_t written = 0;
  write_bytes(file, static_cast<const char*>(buffer), size * count, &written);
  return written / size;
}

int dos_fputs(const char* text, DosFile* file) {
  safe_point();
  if (text == nullptr || !writable(file)) {
    return EOF;
  }
  return write_bytes(file, text, std::char_traits<char>::length(text), nullptr) ? 0 : EOF;
}

int dos_fprintf(DosFile* file, const char* format, ...) {
  safe_point();
  if (format == nullptr || !writable(file)) {
    return -1;
  }
  va_list arguments;
  va_start(arguments, format);
  std::string text;
  bool formatted = format_text(format, arguments, &text);
  va_end(arguments);
  if (!formatted) {
    return -1;
  }
  return write_bytes(file, text.data(), text.size(), nullptr) ? static_cast<int>(text.size())
                                                               : -1;
}

bool format_text(const char* format, va_list arguments, std::string* text) {
  va_list again;
  va_copy(again, arguments);
  int length = std::vsnprintf(nullptr, 0, format, arguments);
  if (length >= 0) {
    text->assign(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text->data(), text->size(), format, again);
    text->resize(static_cast<size_t>(length));
  }
  va_end(again);
  return length >= 0;
}
