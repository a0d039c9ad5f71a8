#include "platform/dos/host_echo.h"

#include <iconv.h>

#include <string>

namespace {

struct Echo {
  FILE* out = nullptr;
  FILE* err = nullptr;
  std::string line;  // UTF-8 text for the error stream since the last line end
  bool out_written = false;
  bool err_written = false;
};

Echo echo;

constexpr const char* REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

// Printable ASCII passes as it is: the PC-9801 shows 5Ch as a yen sign, but on a host
// terminal a backslash is what a DOS path or a message means.
std::string to_utf8(const uint8_t* bytes, int length) {
  if (length == 1 && bytes[0] < 0x80) {
    return std::string(1, static_cast<char>(bytes[0]));
  }
  static iconv_t converter = iconv_open("UTF-8", "SHIFT_JIS");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    return REPLACEMENT;
  }
  char input[2] = {static_cast<char>(bytes[0]), length > 1 ? static_cast<char>(bytes[1]) : '\0'};
  char output[8];
  char* in = input;
  char* out = output;
  size_t in_left = static_cast<size_t>(length);
  size_t out_left = sizeof output;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1) || in_left != 0) {
    return REPLACEMENT;
  }
  return std::string(output, static_cast<size_t>(out - output));
}

void write_out(const std::string& text) {
  if (echo.out != nullptr) {
    std::fwrite(text.data(), 1, text.size(), echo.out);
    echo.out_written = true;
  }
}

}  // namespace

void echo_reset(FILE* out, FILE* err) {
  echo.out = out;
  echo.err = err;
  echo.line.clear();
  echo.out_written = false;
  echo.err_written = false;
}

void echo_character(const uint8_t* bytes, int length, bool display_up) {
  if (display_up) {
    echo.line += to_utf8(bytes, length);
  } else {
    write_out(to_utf8(bytes, length));
  }
}

void echo_line_end(bool display_up) {
  if (display_up) {
    echo_break_line();
  } else {
    write_out("\n");
  }
}

void echo_break_line() {
  // Blanks are the ASCII space and the ideographic space (U+3000) that Japanese texts pad with.
  std::string& line = echo.line;
  for (;;) {
    if (!line.empty() && line.back() == ' ') {
      line.pop_back();
    } else if (line.size() >= 3 && line.compare(line.size() - 3, 3, "\xE3\x80\x80") == 0) {
      line.resize(line.size() - 3);
    } else {
      break;
    }
  }
  if (!line.empty() && echo.err != nullptr) {
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), echo.err);
    echo.err_written = true;
  }
  line.clear();
}

void echo_flush() {
  if (echo.out_written) {
    std::fflush(echo.out);
    echo.out_written = false;
  }
  if (echo.err_written) {
    std::fflush(echo.err);
    echo.err_written = false;
  }
}
