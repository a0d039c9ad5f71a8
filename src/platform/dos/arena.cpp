// The heap of the program. The arena keeps DOS's account of the memory: each block takes its
// size rounded up to whole paragraphs of 16 bytes and one paragraph more for the allocator's
// header, so a program runs out exactly where it would with that much memory free. The
// blocks themselves live in host memory.
#include "platform/dos/arena.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/face/dos.h"
#include "platform/pc98/clock.h"

namespace {

constexpr uint64_t PARAGRAPH = 16;

struct Arena {
  uint64_t limit = 0;
  uint64_t used = 0;
  std::unordered_map<void*, uint64_t> costs;  // every live block and what it takes

  // The host process ends with the machine: what the last program still held goes back too.
  ~Arena() {
    for (auto& [block, cost] : costs) {
      std::free(block);
    }
  }
};

Arena arena;

uint64_t rounded(uint64_t size) { return (size + PARAGRAPH - 1) / PARAGRAPH * PARAGRAPH; }

}  // namespace

void arena_reset(uint64_t bytes) {
  for (auto& [block, cost] : arena.costs) {
    std::free(block);
  }
  arena.costs.clear();
  arena.used = 0;
  arena.limit = bytes;
}

void* far_malloc(uint32_t size) {
  safe_point();
  uint64_t cost = rounded(size) + PARAGRAPH;
  if (cost > arena.limit - arena.used) {
    return nullptr;
  }
  // Paragraph-aligned like a DOS memory block; zeroed so that a run never depends on what
  // the host's allocator left behind.
  uint64_t bytes = size == 0 ? PARAGRAPH : rounded(size);
  void* block = std::aligned_alloc(PARAGRAPH, bytes);
  if (block == nullptr) {
    return nullptr;
  }
  std::memset(block, 0, bytes);
  arena.costs.emplace(block, cost);
  arena.used += cost;
  return block;
}

void far_free(void* block) {
  safe_point();
  auto it = arena.costs.find(block);
  if (it == arena.costs.end()) {
    return;  // nullptr, or no block of the arena: nothing to give back
  }
  arena.used -= it->second;
  arena.costs.erase(it);
  std::free(block);
}
