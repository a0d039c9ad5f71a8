// The mouse divisor from the command line.
#include "flow/command_line.h"

namespace {

constexpr int16_t DEFAULT_DIVISOR = 30;
constexpr int16_t FASTEST_DIVISOR = 5;    // six times as fast as the default
constexpr int16_t SLOWEST_DIVISOR = 127;  // the largest a signed byte holds

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// As atoi: leading white space, an optional sign, then decimal digits up to the first other
// character. The magnitude stops growing past the slowest divisor, which it is bounded to in
// any case, so no number overflows.
int16_t read_number(const char* text) {
  while (is_space(*text)) {
    ++text;
  }
  bool negative = false;
  if (*text == '+' || *text == '-') {
    negative = *text == '-';
    ++text;
  }
  int16_t magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    if (magnitude <= SLOWEST_DIVISOR) {
      magnitude = static_cast<int16_t>(magnitude * 10 + (*text - '0'));
    }
  }
  return negative ? static_cast<int16_t>(-magnitude) : magnitude;
}

}  // namespace

int8_t mouse_divisor_argument(int argc, char** argv, int8_t current) {
  if (argc < 2 || argv[1] == nullptr) {
    return current;
  }
  int16_t n = read_number(argv[1]);
  if (n == 0) {
    n = DEFAULT_DIVISOR;
  } else if (n < FASTEST_DIVISOR) {
    n = FASTEST_DIVISOR;
  } else if (n > SLOWEST_DIVISOR) {
    // The mouse divides by this byte: above 127 its low 8 bits would be 0 or negative.
    n = SLOWEST_DIVISOR;
  }
  return static_cast<int8_t>(n);
}
