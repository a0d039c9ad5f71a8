// The memory that DOS leaves the program: a bounded arena behind far_malloc.
#pragma once

#include <cstdint>

void arena_reset(uint64_t bytes);  // every block freed; this much free from now on
