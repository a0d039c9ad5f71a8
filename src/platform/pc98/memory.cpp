// The processor's memory bus: a real-mode address (segment x 16 + offset, wrapping at 1 MiB)
// reaches the vector area and BIOS work area, text VRAM, or one of the four graphics plane
// windows of the drawing page. Nothing else of the address space is of use to the program,
// so the rest reads as an open bus (FFh) and ignores writes. A tool may be told of each store
// first (MemoryStoreObserver, memory.h).
#include "platform/pc98/memory.h"

#include <cstddef>

#include "platform/face/cpu.h"
#include "platform/pc98/grcg.h"
#include "platform/pc98/low_memory.h"
#include "platform/pc98/text_vram.h"

namespace {

constexpr uint32_t ADDRESS_MASK = 0xFFFFF;

constexpr uint32_t LOW_MEMORY_END = 0x00600;
// Text VRAM: character words from A0000h, attribute words 2000h bytes further.
constexpr uint32_t TEXT_CELLS = 0xA0000;
constexpr uint32_t TEXT_ATTRIBUTES = 0xA2000;
constexpr uint32_t TEXT_END = 0xA4000;
// Graphics planes, 32 KB windows: B at A8000h, R at B0000h, G at B8000h, I at E0000h.
constexpr uint32_t PLANES_BRG = 0xA8000;
constexpr uint32_t PLANES_BRG_END = 0xC0000;
constexpr uint32_t PLANE_I = 0xE0000;
constexpr uint32_t PLANE_I_END = 0xE8000;
constexpr uint32_t PLANE_WINDOW = 0x8000;

// Set only while a tool studies the program's stores (memory.h).
MemoryStoreObserver store_observer = nullptr;

uint32_t linear(uint16_t segment, uint16_t offset) {
  return ((static_cast<uint32_t>(segment) << 4) + offset) & ADDRESS_MASK;
}

uint8_t word_byte(uint16_t word, uint32_t address) {
  return static_cast<uint8_t>((address & 1) ? word >> 8 : word);
}

void set_word_byte(uint16_t& word, uint32_t address, uint8_t value) {
  word = (address & 1) ? static_cast<uint16_t>((word & 0x00FF) | (value << 8))
                       : static_cast<uint16_t>((word & 0xFF00) | value);
}

uint8_t read_byte(uint32_t a) {
  if (a >= PLANES_BRG && a < PLANES_BRG_END) {
    return plane_read(static_cast<int>((a - PLANES_BRG) / PLANE_WINDOW),
                      static_cast<uint16_t>(a & (PLANE_WINDOW - 1)));
  }
  if (a >= PLANE_I && a < PLANE_I_END) return plane_read(3, static_cast<uint16_t>(a - PLANE_I));
  if (a < LOW_MEMORY_END) return low_memory[a];
  if (a >= TEXT_CELLS && a < TEXT_ATTRIBUTES) {
    return word_byte(text_state.cells[(a - TEXT_CELLS) / 2], a);
  }
  if (a >= TEXT_ATTRIBUTES && a < TEXT_END) {
    return word_byte(text_state.attributes[(a - TEXT_ATTRIBUTES) / 2], a);
  }
  return 0xFF;
}

void write_byte(uint32_t a, uint8_t value) {
  if (a >= PLANES_BRG && a < PLANES_BRG_END) {
    plane_write(static_cast<int>((a - PLANES_BRG) / PLANE_WINDOW),
                static_cast<uint16_t>(a & (PLANE_WINDOW - 1)), value);
  } else if (a >= PLANE_I && a < PLANE_I_END) {
    plane_write(3, static_cast<uint16_t>(a - PLANE_I), value);
  } else if (a < LOW_MEMORY_END) {
    low_memory[a] = value;
  } else if (a >= TEXT_CELLS && a < TEXT_ATTRIBUTES) {
    set_word_byte(text_state.cells[(a - TEXT_CELLS) / 2], a, value);
  } else if (a >= TEXT_ATTRIBUTES && a < TEXT_END) {
    set_word_byte(text_state.attributes[(a - TEXT_ATTRIBUTES) / 2], a, value);
  }
}

// The plane of each 32 KB window of the address space, or -1: the windows are aligned on their
// size, so that one look-up by the address's top five bits tells a plane store from the rest.
constexpr int WINDOWS = 0x100000 / PLANE_WINDOW;
constexpr auto PlaneOfWindow = [] {
  struct {
    int8_t plane[WINDOWS];
  } table{};
  for (int8_t& plane : table.plane) plane = -1;
  for (uint32_t w = PLANES_BRG / PLANE_WINDOW; w < PLANES_BRG_END / PLANE_WINDOW; ++w) {
    table.plane[w] = static_cast<int8_t>(w - PLANES_BRG / PLANE_WINDOW);
  }
  table.plane[PLANE_I / PLANE_WINDOW] = 3;
  return table;
}();

// The plane window that holds all of a block, or -1: the block must neither wrap within its
// segment nor leave the window.
inline int plane_window(uint16_t segment, uint16_t offset, uint32_t bytes, uint16_t& plane_offset) {
  const uint32_t first = linear(segment, offset);
  plane_offset = static_cast<uint16_t>(first & (PLANE_WINDOW - 1));
  if (bytes == 0 || offset + bytes > 0x10000 || plane_offset + bytes > PLANE_WINDOW) return -1;
  return PlaneOfWindow.plane[first / PLANE_WINDOW];
}

void store_byte(uint16_t segment, uint16_t offset, uint8_t value) {
  write_byte(linear(segment, offset), value);
}

void store_word(uint16_t segment, uint16_t offset, uint16_t value) {
  // A word within one plane window reaches the planes in one pass.
  uint16_t plane_offset;
  int plane = plane_window(segment, offset, 2, plane_offset);
  if (plane >= 0) {
    plane_write_word(plane, plane_offset, value);
    return;
  }
  write_byte(linear(segment, offset), static_cast<uint8_t>(value));
  write_byte(linear(segment, static_cast<uint16_t>(offset + 1)), static_cast<uint8_t>(value >> 8));
}

void store_fill(uint16_t segment, uint16_t offset, uint16_t value, uint16_t word_count) {
  uint16_t plane_offset;
  int plane = plane_window(segment, offset, 2u * word_count, plane_offset);
  if (plane >= 0) {
    plane_fill(plane, plane_offset, value, word_count);
    return;
  }
  for (uint16_t i = 0; i < word_count; ++i) {
    store_word(segment, offset, value);
    offset = static_cast<uint16_t>(offset + 2);
  }
}

// A span that leaves its plane window, or reaches no plane: word by word. Out of line, so that
// the span within a window makes no call of its own and keeps no registers for one.
[[gnu::noinline]] void store_span_by_words(uint16_t segment, uint16_t offset, uint16_t first,
                                           uint16_t fill, uint16_t count, uint16_t last) {
  store_word(segment, offset, first);
  store_fill(segment, static_cast<uint16_t>(offset + 2), fill, count);
  store_word(segment, static_cast<uint16_t>(offset + 2 + 2 * count), last);
}

// A span within one plane window is decoded once and reaches the planes in one pass.
inline void store_span(uint16_t segment, uint16_t offset, uint16_t first, uint16_t fill,
                       uint16_t count, uint16_t last) {
  uint16_t plane_offset;
  int plane = plane_window(segment, offset, 2u * count + 4, plane_offset);
  if (plane >= 0) [[likely]] {
    return plane_span(plane, plane_offset, first, fill, count, last);
  }
  store_span_by_words(segment, offset, first, fill, count, last);
}

void store_bytes(uint16_t segment, uint16_t offset, const uint8_t* source, uint16_t count) {
  uint16_t plane_offset;
  int plane = plane_window(segment, offset, count, plane_offset);
  if (plane >= 0) {
    plane_write_bytes(plane, plane_offset, source, count);
    return;
  }
  for (uint16_t i = 0; i < count; ++i) {
    write_byte(linear(segment, offset), source[i]);
    offset = static_cast<uint16_t>(offset + 1);
  }
}

// A store while a tool watches: told, then made. Out of line and reached by a jump, so that
// an unwatched store pays the test of the pointer and nothing more (no registers saved for a
// call it does not make).
template <auto store, typename... Args>
[[gnu::noinline, gnu::cold]] void told_store(uint32_t bytes, uint16_t segment, uint16_t offset,
                                             Args... args) {
  store_observer(segment, offset, bytes);
  store(segment, offset, args...);
}

}  // namespace

void machine_set_memory_store_observer(MemoryStoreObserver observer) { store_observer = observer; }

uint8_t peekb(uint16_t segment, uint16_t offset) { return read_byte(linear(segment, offset)); }

uint16_t peek(uint16_t segment, uint16_t offset) {
  uint8_t low = read_byte(linear(segment, offset));
  uint8_t high = read_byte(linear(segment, static_cast<uint16_t>(offset + 1)));
  return static_cast<uint16_t>(low | (high << 8));
}

void pokeb(uint16_t segment, uint16_t offset, uint8_t value) {
  if (store_observer != nullptr) [[unlikely]] {
    return told_store<store_byte>(1, segment, offset, value);
  }
  store_byte(segment, offset, value);
}

void poke(uint16_t segment, uint16_t offset, uint16_t value) {
  if (store_observer != nullptr) [[unlikely]] {
    return told_store<store_word>(2, segment, offset, value);
  }
  store_word(segment, offset, value);
}

void poke_fill(uint16_t segment, uint16_t offset, uint16_t value, uint16_t word_count) {
  if (store_observer != nullptr) [[unlikely]] {
    return told_store<store_fill>(2u * word_count, segment, offset, value, word_count);
  }
  store_fill(segment, offset, value, word_count);
}

namespace {

// A tool is told of the span's three stores one by one, as it would be of poke, poke_fill and
// poke made in turn: the observer sees the same calls whichever form the program takes.
[[gnu::noinline, gnu::cold]] void told_span(uint16_t segment, uint16_t offset, uint16_t first,
                                            uint16_t fill, uint16_t count, uint16_t last) {
  poke(segment, offset, first);
  poke_fill(segment, static_cast<uint16_t>(offset + 2), fill, count);
  poke(segment, static_cast<uint16_t>(offset + 2 + 2 * count), last);
}

}  // namespace

void poke_span(uint16_t segment, uint16_t offset, uint16_t first, uint16_t fill, uint16_t count,
               uint16_t last) {
  if (store_observer != nullptr) [[unlikely]] {
    return told_span(segment, offset, first, fill, count, last);
  }
  store_span(segment, offset, first, fill, count, last);
}

namespace {

// A run the plane window of its segment does not hold whole: word by word, as its own stores.
[[gnu::noinline]] void store_run_by_words(uint16_t segment, const WordRun& run, uint16_t fill) {
  if (run.words == 1) {
    store_word(segment, run.offset, run.first);
  } else if (run.words > 1) {
    store_span_by_words(segment, run.offset, run.first, fill, static_cast<uint16_t>(run.words - 2),
                        run.last);
  }
}

[[gnu::noinline, gnu::cold]] void told_runs(uint16_t segment, const WordRun* runs, uint16_t count,
                                            uint16_t fill) {
  for (uint16_t i = 0; i < count; ++i) {
    const WordRun& run = runs[i];
    if (run.words == 1) {
      poke(segment, run.offset, run.first);
    } else if (run.words > 1) {
      poke_span(segment, run.offset, run.first, fill, static_cast<uint16_t>(run.words - 2),
                run.last);
    }
  }
}

}  // namespace

// The segment is decoded once for all the runs, and the charger too where it is set as the
// game's polygons set it: a run within the plane window is stored in one pass, one that is
// not (it wraps in the segment or leaves the window) goes word by word.
// Where the charger is so set, its own loop stores the runs, handing back any run that needs
// storing word by word. Flattened, so that the other charger's stores of each run are made in
// the loop and not by a call (link-time optimisation reaches across the files).
[[gnu::flatten]] void poke_runs(uint16_t segment, const WordRun* runs, uint16_t count,
                                uint16_t fill) {
  if (store_observer != nullptr) [[unlikely]] {
    return told_runs(segment, runs, count, fill);
  }
  const uint32_t base = linear(segment, 0);
  const int plane = (base & (PLANE_WINDOW - 1)) == 0 ? PlaneOfWindow.plane[base / PLANE_WINDOW]
                                                     : -1;
  auto within_window = [&](const WordRun& run) {
    return plane >= 0 && run.offset + 2u * run.words <= PLANE_WINDOW;
  };
  ChargedPage charged;
  if (plane >= 0 && charged_page(fill, charged)) [[likely]] {
    // The charger takes the runs as they lie.
    static_assert(sizeof(WordRun) == sizeof(ChargedRun) && offsetof(WordRun, offset) == 0 &&
                  offsetof(WordRun, words) == offsetof(ChargedRun, words) &&
                  offsetof(WordRun, first) == offsetof(ChargedRun, first) &&
                  offsetof(WordRun, last) == offsetof(ChargedRun, last));
    const auto* bytes = reinterpret_cast<const unsigned char*>(runs);
    for (uint16_t i = charged_runs(charged, bytes, count); i < count;) {
      store_run_by_words(segment, runs[i], fill);
      ++i;
      i = static_cast<uint16_t>(i + charged_runs(charged, bytes + i * sizeof(WordRun),
                                                 static_cast<uint16_t>(count - i)));
    }
    return;
  }
  for (uint16_t i = 0; i < count; ++i) {
    const WordRun& run = runs[i];
    if (!within_window(run)) {
      store_run_by_words(segment, run, fill);
    } else if (run.words == 1) {
      plane_write_word(plane, run.offset, run.first);
    } else if (run.words > 1) {
      plane_span(plane, run.offset, run.first, fill, static_cast<uint16_t>(run.words - 2),
                 run.last);
    }
  }
}

void poke_bytes(uint16_t segment, uint16_t offset, const uint8_t* source, uint16_t count) {
  if (store_observer != nullptr) [[unlikely]] {
    return told_store<store_bytes>(count, segment, offset, source, count);
  }
  store_bytes(segment, offset, source, count);
}

void peek_bytes(uint16_t segment, uint16_t offset, uint8_t* target, uint16_t count) {
  uint16_t plane_offset;
  int plane = plane_window(segment, offset, count, plane_offset);
  if (plane >= 0) {
    plane_read_bytes(plane, plane_offset, target, count);
    return;
  }
  for (uint16_t i = 0; i < count; ++i) {
    target[i] = read_byte(linear(segment, offset));
    offset = static_cast<uint16_t>(offset + 1);
  }
}
