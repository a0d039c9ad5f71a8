// The program's one setting: the mouse divisor, `TALMORIX [n]`.
#pragma once

#include <cstdint>

// The divisor that the command line asks for, or `current` when it names none. The first
// argument is read as atoi reads it; 0 (also any text that is not a number) stands for the
// default 30, anything below 5 for 5, anything above 127 for 127. Further arguments are
// ignored.
int8_t mouse_divisor_argument(int argc, char** argv, int8_t current);
