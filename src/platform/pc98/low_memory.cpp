/*
 * Zeroes the machine's low RAM.
 */
#include "platform/pc98/low_memory.h"

void low_memory_reset() {
  // The array reference keeps its bound, so all 600h bytes are covered.
  for (auto& byte : low_memory) byte = 0;
}
