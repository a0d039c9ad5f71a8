// The graphic charger (GRCG) between the processor and the four planes of the drawing page.
//
// Mode register, port 7Ch: bit 7 on, bit 6 read-modify-write (else tile write), bits 0..3
// protect planes B, R, G, I. Tile register, port 7Eh: after each mode write, four writes set
// the tiles of B, R, G, I in turn. While the charger is on, an access through any plane window
// reaches every unprotected plane at that offset:
// - tile write: each unprotected plane takes its tile, whatever the data;
// - read-modify-write: each 1 bit of the data takes the tile's bit, each 0 bit keeps the
//   plane's bit;
// - a read compares: a bit is 1 where every unprotected plane's bit equals its tile's bit.
#include "platform/pc98/grcg.h"

#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/pc98/display.h"

namespace {

constexpr uint8_t GRCG_ON = 0x80;
constexpr uint8_t GRCG_READ_MODIFY_WRITE = 0x40;
constexpr uint16_t PLANE_BYTES = 0x8000;
// From this many bytes on a call of memset costs less than stores of eight bytes.
constexpr size_t LONG_RUN = 64;

uint8_t* plane_bytes(int plane) {
  return graphics_state.planes[graphics_state.draw_page & 1][plane];
}

bool protected_plane(uint8_t mode, int plane) { return (mode >> plane) & 1; }

// The game's spans are a few words each, so they are set by a handful of wide stores rather
// than a call.
inline void fill_run(uint8_t* bytes, uint8_t value, size_t length) {
  if (length >= LONG_RUN) {
    std::memset(bytes, value, length);
    return;
  }
  const uint64_t pattern = 0x0101010101010101ull * value;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) std::memcpy(bytes + i, &pattern, 8);
  if (length & 4) {
    std::memcpy(bytes + i, &pattern, 4);
    i += 4;
  }
  if (length & 2) {
    std::memcpy(bytes + i, &pattern, 2);
    i += 2;
  }
  if (length & 1) bytes[i] = value;
}

// Read-modify-write: the tile's bits under the 1 bits of the data, the plane's own elsewhere.
inline uint8_t charged(uint8_t plane_byte, uint8_t tile, uint8_t data) {
  return static_cast<uint8_t>((plane_byte & ~data) | (tile & data));
}

}  // namespace

bool grcg_narrow_runs = false;

void grcg_reset() { grcg_state = GrcgState{}; }

void grcg_write_mode(uint8_t value) {
  GrcgState& grcg = grcg_state;
  grcg.mode = value;
  grcg.next_tile = 0;
  if (!(value & GRCG_ON)) {
    grcg.writes = GrcgWrites::plane;
    grcg.reached = 0;
    return;
  }
  grcg.writes = (value & GRCG_READ_MODIFY_WRITE) ? GrcgWrites::charged : GrcgWrites::tiles;
  grcg.reached = static_cast<uint8_t>(~value & 0x0F);
}

void grcg_write_tile(uint8_t value) {
  GrcgState& grcg = grcg_state;
  grcg.tiles[grcg.next_tile] = value;
  grcg.tile_bytes[grcg.next_tile] = 0x0101010101010101ull * value;
  const int lane = 16 * grcg.next_tile;
  grcg.tile_words = (grcg.tile_words & ~(0xFFFFull << lane)) |
                    static_cast<uint64_t>(value * 0x0101u) << lane;
  grcg.next_tile = static_cast<uint8_t>((grcg.next_tile + 1) & 3);
}

uint8_t plane_read(int plane, uint16_t offset) {
  offset &= PLANE_BYTES - 1;
  const GrcgState& grcg = grcg_state;
  if (!(grcg.mode & GRCG_ON)) return plane_bytes(plane)[offset];
  uint8_t equal = 0xFF;
  for (int p = 0; p < 4; ++p) {
    if (!protected_plane(grcg.mode, p)) {
      equal = static_cast<uint8_t>(equal & ~(plane_bytes(p)[offset] ^ grcg.tiles[p]));
    }
  }
  return equal;
}

namespace {

// The stores below go through byte pointers, which may alias the machine's state: the
// charger's decoded mode, its tiles and the drawing page are read into locals first, so that
// no store makes the next one read them again.
struct Charger {
  GrcgWrites writes;
  uint8_t reached;
  uint8_t tiles[4];
  uint8_t (*page)[PLANE_BYTES];
  Charger()
      : writes(grcg_state.writes),
        reached(grcg_state.reached),
        page(graphics_state.planes[graphics_state.draw_page & 1]) {
    std::memcpy(tiles, grcg_state.tiles, sizeof tiles);
  }
  bool reaches(int plane) const { return (reached >> plane) & 1; }
  uint16_t tile_word(int plane) const { return static_cast<uint16_t>(tiles[plane] * 0x0101u); }
};

// A word as it lies in memory, low byte first, so that each byte meets its own data byte.
inline uint16_t memory_word(uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  uint16_t word;
  std::memcpy(&word, bytes, 2);
  return word;
}

inline uint16_t load_word(const uint8_t* bytes) {
  uint16_t word;
  std::memcpy(&word, bytes, 2);
  return word;
}

inline void store_word(uint8_t* bytes, uint16_t word) { std::memcpy(bytes, &word, 2); }

inline uint16_t charged_word(uint16_t plane_word, uint16_t tile, uint16_t data) {
  return static_cast<uint16_t>((plane_word & ~data) | (tile & data));
}

// Words of two bytes that may differ, as memory holds them.
inline void fill_words(uint8_t* bytes, uint16_t word, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) store_word(bytes + 2 * i, word);
}

// The word at one offset of all four planes, B in the lowest word, as memory holds each.
inline uint64_t load_four(const uint8_t* bytes) {
  uint64_t words = 0;
  for (int p = 3; p >= 0; --p) words = words << 16 | load_word(bytes + p * PLANE_BYTES);
  return words;
}

inline void store_four(uint8_t* bytes, uint64_t words) {
  for (int p = 0; p < 4; ++p)
    store_word(bytes + p * PLANE_BYTES, static_cast<uint16_t>(words >> 16 * p));
}

// Read-modify-write of a word in all four planes at once: the tiles' bits under the data's 1
// bits.
inline uint64_t charged_four(uint64_t words, uint64_t tiles, uint16_t data) {
  return words ^ ((words ^ tiles) & (data * 0x0001000100010001ull));
}

}  // namespace

void plane_write(int plane, uint16_t offset, uint8_t value) {
  offset &= PLANE_BYTES - 1;
  const Charger grcg;
  if (grcg.writes == GrcgWrites::plane) {
    grcg.page[plane][offset] = value;
    return;
  }
  const bool modify = grcg.writes == GrcgWrites::charged;
  for (int p = 0; p < 4; ++p) {
    if (!grcg.reaches(p)) continue;
    uint8_t& byte = grcg.page[p][offset];
    byte = modify ? charged(byte, grcg.tiles[p], value) : grcg.tiles[p];
  }
}

// All four planes are read before any is written: the planes lie 32 KB apart, and a load
// that follows a store to a multiple of 4 KB away waits on it as if it were the same address.
void plane_write_word(int plane, uint16_t offset, uint16_t value) {
  const uint16_t data = memory_word(value);
  if (grcg_state.writes == GrcgWrites::charged && grcg_state.reached == 0x0F) [[likely]] {
    uint8_t* bytes = graphics_state.planes[graphics_state.draw_page & 1][0] + offset;
    store_four(bytes, charged_four(load_four(bytes), grcg_state.tile_words, data));
    return;
  }
  const Charger grcg;
  if (grcg.writes == GrcgWrites::plane) {
    store_word(grcg.page[plane] + offset, data);
    return;
  }
  uint16_t words[4];
  for (int p = 0; p < 4; ++p) words[p] = load_word(grcg.page[p] + offset);
  const bool modify = grcg.writes == GrcgWrites::charged;
  for (int p = 0; p < 4; ++p) {
    if (!grcg.reaches(p)) continue;
    const uint16_t tile = grcg.tile_word(p);
    store_word(grcg.page[p] + offset, modify ? charged_word(words[p], tile, data) : tile);
  }
}

void plane_fill(int plane, uint16_t offset, uint16_t value, uint16_t word_count) {
  const auto low = static_cast<uint8_t>(value);
  const auto high = static_cast<uint8_t>(value >> 8);
  const size_t length = 2u * word_count;
  const Charger grcg;
  if (grcg.writes == GrcgWrites::plane) {
    uint8_t* bytes = grcg.page[plane] + offset;
    if (low == high) {
      fill_run(bytes, low, length);
      return;
    }
    fill_words(bytes, memory_word(value), word_count);
    return;
  }
  // Read-modify-write with every data bit set stores the whole tile, as tile write does: the
  // game's spans and bands are all filled so.
  const bool whole_tile = grcg.writes == GrcgWrites::tiles || value == 0xFFFF;
  for (int p = 0; p < 4; ++p) {
    if (!grcg.reaches(p)) continue;
    uint8_t* bytes = grcg.page[p] + offset;
    const uint8_t tile = grcg.tiles[p];
    if (whole_tile) {
      fill_run(bytes, tile, length);
      continue;
    }
    for (uint16_t i = 0; i < word_count; ++i) {
      bytes[2 * i] = charged(bytes[2 * i], tile, low);
      bytes[2 * i + 1] = charged(bytes[2 * i + 1], tile, high);
    }
  }
}

// The same run in each of the four planes from `bytes` in plane B, each of its own byte value,
// in wide stores that may overlap: the last store of a plane ends where its run ends, so that
// no run takes a loop of single bytes.
inline void cover_four(uint8_t* bytes, const uint64_t (&patterns)[4], size_t length) {
  if (length >= 16) {
    for (int p = 0; p < 4; ++p) {
      const uint64_t wide[2] = {patterns[p], patterns[p]};
      uint8_t* plane = bytes + p * PLANE_BYTES;
      for (size_t i = 0; i + 16 < length; i += 16) std::memcpy(plane + i, wide, 16);
      std::memcpy(plane + length - 16, wide, 16);
    }
  } else if (length >= 8) {
    for (int p = 0; p < 4; ++p) {
      std::memcpy(bytes + p * PLANE_BYTES, &patterns[p], 8);
      std::memcpy(bytes + p * PLANE_BYTES + length - 8, &patterns[p], 8);
    }
  } else if (length >= 4) {
    for (int p = 0; p < 4; ++p) {
      std::memcpy(bytes + p * PLANE_BYTES, &patterns[p], 4);
      std::memcpy(bytes + p * PLANE_BYTES + length - 4, &patterns[p], 4);
    }
  } else if (length != 0) {
    for (int p = 0; p < 4; ++p) std::memcpy(bytes + p * PLANE_BYTES, &patterns[p], 2);
  }
}

// The words lie at distinct offsets, so that each plane may take the whole span before the
// next: the planes end as the words stored one after the other through all four leave them.
// The end words of every plane are read before any is written (as for a single word).
void plane_span(int plane, uint16_t offset, uint16_t first, uint16_t fill, uint16_t count,
                uint16_t last) {
  const uint16_t first_data = memory_word(first);
  const uint16_t last_data = memory_word(last);
  const size_t middle = 2u * count;
  if (grcg_state.writes == GrcgWrites::charged && grcg_state.reached == 0x0F && fill == 0xFFFF)
      [[likely]] {
    // The game's spans: the end words read before anything is written, the run between them
    // takes the tile in every plane.
    uint64_t patterns[4];
    std::memcpy(patterns, grcg_state.tile_bytes, sizeof patterns);
    const uint64_t tiles = grcg_state.tile_words;
    uint8_t* bytes = graphics_state.planes[graphics_state.draw_page & 1][0] + offset;
    uint8_t* tail = bytes + 2 + middle;
    const uint64_t heads = load_four(bytes);
    const uint64_t tails = load_four(tail);
    cover_four(bytes + 2, patterns, middle);
    store_four(bytes, charged_four(heads, tiles, first_data));
    store_four(tail, charged_four(tails, tiles, last_data));
    return;
  }
  const Charger grcg;
  if (grcg.writes == GrcgWrites::plane) {
    uint8_t* bytes = grcg.page[plane] + offset;
    store_word(bytes, first_data);
    if (static_cast<uint8_t>(fill) == fill >> 8) {
      fill_run(bytes + 2, static_cast<uint8_t>(fill), middle);
    } else {
      fill_words(bytes + 2, memory_word(fill), count);
    }
    store_word(bytes + 2 + middle, last_data);
    return;
  }
  if (grcg.writes == GrcgWrites::tiles) {
    for (int p = 0; p < 4; ++p) {
      if (grcg.reaches(p)) fill_run(grcg.page[p] + offset, grcg.tiles[p], middle + 4);
    }
    return;
  }
  uint16_t heads[4], tails[4];
  for (int p = 0; p < 4; ++p) {
    heads[p] = load_word(grcg.page[p] + offset);
    tails[p] = load_word(grcg.page[p] + offset + 2 + middle);
  }
  const uint16_t fill_data = memory_word(fill);
  for (int p = 0; p < 4; ++p) {
    if (!grcg.reaches(p)) continue;
    uint8_t* bytes = grcg.page[p] + offset;
    const uint16_t tile = grcg.tile_word(p);
    store_word(bytes, charged_word(heads[p], tile, first_data));
    for (uint16_t i = 0; i < count; ++i) {
      uint8_t* word = bytes + 2 + 2 * i;
      store_word(word, charged_word(load_word(word), tile, fill_data));
    }
    store_word(bytes + 2 + middle, charged_word(tails[p], tile, last_data));
  }
}

namespace {

// A short span in one masked pass over 16 bytes of each plane: the game's spans are mostly a
// few words, and a pass the same for every length costs no guess of the length, where stores
// sized to it do. The bytes past the span are read and stored back as they were.
constexpr uint16_t SHORT_SPAN_WORDS = 8;

#if defined(__SSE2__)

// The compiler would read a plane's block again after storing another's rather than copy a
// register: this keeps the blocks read once, all before the first store. WebAssembly, where
// the page's build maps these vectors, holds them in its locals anyway.
[[gnu::always_inline]] inline void held_in_registers(__m128i (&blocks)[4]) {
#if defined(__x86_64__) || defined(__i386__)
  asm("" : "+x"(blocks[0]), "+x"(blocks[1]), "+x"(blocks[2]), "+x"(blocks[3]));
#else
  (void)blocks;
#endif
}

// Sixteen bytes of each plane from `bytes` in plane B, read-modify-written under the 1 bits
// of `data`, one wide register a plane. The blocks of every plane are read before any is
// written (as for a single word).
[[gnu::always_inline]] inline void charged_blocks(uint8_t* bytes, const __m128i (&tiles)[4],
                                                  __m128i data) {
  __m128i planes[4];
  for (int p = 0; p < 4; ++p) {
    planes[p] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + p * PLANE_BYTES));
  }
  held_in_registers(planes);
  for (int p = 0; p < 4; ++p) {
    const __m128i changed = _mm_and_si128(_mm_xor_si128(planes[p], tiles[p]), data);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + p * PLANE_BYTES),
                     _mm_xor_si128(planes[p], changed));
  }
}

// For a short span of n words, n = 1..8: the 1 bits of the run between its end words, and
// the word that takes `last` (none for a single word, whose `first` holds both ends).
struct ShortSpanBlocks {
  alignas(16) uint16_t middle[SHORT_SPAN_WORDS + 1][8];
  alignas(16) uint16_t last_word[SHORT_SPAN_WORDS + 1][8];
};
constexpr ShortSpanBlocks ShortSpanMasks = [] {
  ShortSpanBlocks table{};
  for (int n = 2; n <= SHORT_SPAN_WORDS; ++n) {
    for (int word = 1; word < n - 1; ++word) table.middle[n][word] = 0xFFFF;
    table.last_word[n][n - 1] = 0xFFFF;
  }
  return table;
}();

// The data of a short span built in a wide register alone: `first` in the lowest word,
// `last` in every word and kept in the span's last, the run between from the table; no
// branch on the length.
[[gnu::always_inline]] inline __m128i short_span_data(uint16_t words, uint16_t first,
                                                      uint16_t last) {
  const auto* middle = reinterpret_cast<const __m128i*>(ShortSpanMasks.middle[words]);
  const auto* last_word = reinterpret_cast<const __m128i*>(ShortSpanMasks.last_word[words]);
  return _mm_or_si128(_mm_or_si128(_mm_load_si128(middle), _mm_cvtsi32_si128(first)),
                      _mm_and_si128(_mm_set1_epi16(static_cast<int16_t>(last)),
                                    _mm_load_si128(last_word)));
}

inline void charged_short_span(uint8_t* bytes, const __m128i (&tiles)[4], uint16_t words,
                               uint16_t first, uint16_t last) {
  charged_blocks(bytes, tiles, short_span_data(words, first, last));
}

#if defined(__x86_64__) || defined(__i386__)

#define TALMORIX_WIDE_RUNS 1
// With 256-bit registers, two planes' blocks to a register: B with R, G with I.
struct WideTiles {
  __m256i br, gi;
};

__attribute__((target("avx2"))) inline void wide_short_span(uint8_t* bytes, const WideTiles& tiles,
                                                            uint16_t words, uint16_t first,
                                                            uint16_t last) {
  const __m128i narrow = short_span_data(words, first, last);
  const __m256i data = _mm256_inserti128_si256(_mm256_castsi128_si256(narrow), narrow, 1);
  const auto* b = reinterpret_cast<__m128i*>(bytes);
  const auto* r = reinterpret_cast<__m128i*>(bytes + PLANE_BYTES);
  const auto* g = reinterpret_cast<__m128i*>(bytes + 2 * PLANE_BYTES);
  const auto* i = reinterpret_cast<__m128i*>(bytes + 3 * PLANE_BYTES);
  const __m256i br = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(b)),
                                             _mm_loadu_si128(r), 1);
  const __m256i gi = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(g)),
                                             _mm_loadu_si128(i), 1);
  const __m256i new_br = _mm256_xor_si256(br,
                                          _mm256_and_si256(_mm256_xor_si256(br, tiles.br), data));
  const __m256i new_gi = _mm256_xor_si256(gi,
                                          _mm256_and_si256(_mm256_xor_si256(gi, tiles.gi), data));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm256_castsi256_si128(new_br));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + PLANE_BYTES),
                   _mm256_extracti128_si256(new_br, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 2 * PLANE_BYTES),
                   _mm256_castsi256_si128(new_gi));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 3 * PLANE_BYTES),
                   _mm256_extracti128_si256(new_gi, 1));
}
#endif

// A span of more than eight words: a block at each end, its end word masked and the rest of
// it all ones, and between them blocks of the tiles alone. The end blocks of every plane are
// read before anything is written; where they overlap each other or a middle block, all of
// them store the tile there, so the order of the stores does not matter.
inline void charged_long_span(uint8_t* bytes, const __m128i (&tiles)[4], uint16_t words,
                              uint16_t first, uint16_t last) {
  const size_t length = 2u * words;
  uint8_t* const tail = bytes + length - 16;
  const __m128i ones = _mm_set1_epi32(-1);
  const __m128i head_data = _mm_insert_epi16(ones, first, 0);
  const __m128i tail_data = _mm_insert_epi16(ones, last, 7);
  __m128i heads[4], tails[4];
  for (int p = 0; p < 4; ++p) {
    heads[p] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + p * PLANE_BYTES));
    tails[p] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail + p * PLANE_BYTES));
  }
  held_in_registers(heads);
  held_in_registers(tails);
  for (int p = 0; p < 4; ++p) {
    uint8_t* const plane = bytes + p * PLANE_BYTES;
    for (size_t i = 16; i + 16 < length; i += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(plane + i), tiles[p]);
    }
    const __m128i head = _mm_and_si128(_mm_xor_si128(heads[p], tiles[p]), head_data);
    const __m128i end = _mm_and_si128(_mm_xor_si128(tails[p], tiles[p]), tail_data);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(plane), _mm_xor_si128(heads[p], head));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(tail + p * PLANE_BYTES),
                     _mm_xor_si128(tails[p], end));
  }
}

#else

// The 1 bits of the run between the end words of a span of n words, n = 1..8, in the two
// little-endian halves of its 16 bytes.
constexpr auto ShortSpanMiddle = [] {
  struct {
    uint64_t half[SHORT_SPAN_WORDS + 1][2];
  } table{};
  for (int n = 3; n <= SHORT_SPAN_WORDS; ++n) {
    for (int byte = 2; byte < 2 * n - 2; ++byte)
      table.half[n][byte / 8] |= 0xFFull << 8 * (byte % 8);
  }
  return table;
}();

inline uint64_t load_eight(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

inline void store_eight(uint8_t* bytes, uint64_t word) { std::memcpy(bytes, &word, 8); }

inline uint64_t charged_eight(uint64_t bytes, uint64_t pattern, uint64_t data) {
  return bytes ^ ((bytes ^ pattern) & data);
}

// The 1 bits of a short span of `words` words in the two little-endian halves of its 16
// bytes: `first`, the run between, `last` (none of it past the span). Little-endian only: a
// word's data at byte 2k of the span is the data shifted by 16k bits.
inline void short_span_data(uint16_t words, uint16_t first, uint16_t last, uint64_t& low,
                            uint64_t& high) {
  const unsigned last_bit = 16u * (words - 1u);
  const uint64_t last_data = words > 1 ? uint64_t{last} : 0;
  low = ShortSpanMiddle.half[words][0] | first | (last_bit < 64 ? last_data << (last_bit & 63) : 0);
  high = ShortSpanMiddle.half[words][1] | (last_bit >= 64 ? last_data << (last_bit & 63) : 0);
}

inline void charged_short_span(uint8_t* bytes, const uint64_t (&patterns)[4], uint16_t words,
                               uint16_t first, uint16_t last) {
  uint64_t low, high;
  short_span_data(words, first, last, low, high);
  // Every plane read before any is written (as for a single word), each half on its own: a
  // pass of two halves in one wide register goes through the stack.
  uint8_t* const b = bytes;
  uint8_t* const r = bytes + PLANE_BYTES;
  uint8_t* const g = bytes + 2 * PLANE_BYTES;
  uint8_t* const i = bytes + 3 * PLANE_BYTES;
  const uint64_t b0 = load_eight(b), b1 = load_eight(b + 8);
  const uint64_t r0 = load_eight(r), r1 = load_eight(r + 8);
  const uint64_t g0 = load_eight(g), g1 = load_eight(g + 8);
  const uint64_t i0 = load_eight(i), i1 = load_eight(i + 8);
  store_eight(b, charged_eight(b0, patterns[0], low));
  store_eight(b + 8, charged_eight(b1, patterns[0], high));
  store_eight(r, charged_eight(r0, patterns[1], low));
  store_eight(r + 8, charged_eight(r1, patterns[1], high));
  store_eight(g, charged_eight(g0, patterns[2], low));
  store_eight(g + 8, charged_eight(g1, patterns[2], high));
  store_eight(i, charged_eight(i0, patterns[3], low));
  store_eight(i + 8, charged_eight(i1, patterns[3], high));
}

#endif

}  // namespace

bool charged_page(uint16_t fill, ChargedPage& page) {
  if (grcg_state.writes != GrcgWrites::charged || grcg_state.reached != 0x0F || fill != 0xFFFF) {
    return false;
  }
  std::memcpy(page.patterns, grcg_state.tile_bytes, sizeof page.patterns);
  page.tiles = grcg_state.tile_words;
  page.bytes = graphics_state.planes[graphics_state.draw_page & 1][0];
  return true;
}

namespace {

// As plane_span and plane_write_word store it: the end words of every plane read before
// anything of the span is written.
template <typename Tiles>
[[gnu::always_inline]] inline void charged_span(const ChargedPage& page, const Tiles& tiles,
                                                uint16_t offset, uint16_t words, uint16_t first,
                                                uint16_t last) {
  uint8_t* bytes = page.bytes + offset;
  if constexpr (std::endian::native == std::endian::little) {
    if (words <= SHORT_SPAN_WORDS && offset + 2u * SHORT_SPAN_WORDS <= PLANE_BYTES) [[likely]] {
      charged_short_span(bytes, tiles, words, first, last);
      return;
    }
#if defined(__SSE2__)
    if (words > SHORT_SPAN_WORDS) {
      charged_long_span(bytes, tiles, words, first, last);
      return;
    }
#endif
  }
  if (words == 1) {
    store_four(bytes, charged_four(load_four(bytes), page.tiles, memory_word(first)));
    return;
  }
  const size_t middle = 2u * (words - 2u);
  uint8_t* tail = bytes + 2 + middle;
  const uint64_t heads = load_four(bytes);
  const uint64_t tails = load_four(tail);
  cover_four(bytes + 2, page.patterns, middle);
  store_four(bytes, charged_four(heads, page.tiles, memory_word(first)));
  store_four(tail, charged_four(tails, page.tiles, memory_word(last)));
}

}  // namespace

// A function of its own, never flattened into its caller, so that the tiles and the blocks
// have the wide registers to themselves.
namespace {

// A run of the charger's buffer, each field read on its own, as the wide read of the whole
// run costs shifts.
[[gnu::always_inline]] inline ChargedRun run_at(const unsigned char* runs, uint16_t i) {
  const unsigned char* bytes = runs + i * sizeof(ChargedRun);
  ChargedRun run;
  std::memcpy(&run.offset, bytes + offsetof(ChargedRun, offset), 2);
  std::memcpy(&run.words, bytes + offsetof(ChargedRun, words), 2);
  std::memcpy(&run.first, bytes + offsetof(ChargedRun, first), 2);
  std::memcpy(&run.last, bytes + offsetof(ChargedRun, last), 2);
  return run;
}

// A short run whose block the plane window holds is within the window itself: two tests.
[[gnu::always_inline]] inline bool short_block(const ChargedRun& run) {
  return run.words - 1u < SHORT_SPAN_WORDS && run.offset <= PLANE_BYTES - 2 * SHORT_SPAN_WORDS;
}

#if defined(TALMORIX_WIDE_RUNS)
// charged_runs where the processor has 256-bit registers: the same stores, the short runs
// two planes to a register.
__attribute__((target("avx2"))) uint16_t wide_charged_runs(const ChargedPage& page,
                                                           const unsigned char* runs,
                                                           uint16_t count) {
  __m128i tiles[4];
  for (int p = 0; p < 4; ++p) tiles[p] = _mm_set1_epi64x(static_cast<int64_t>(page.patterns[p]));
  const WideTiles wide{_mm256_inserti128_si256(_mm256_castsi128_si256(tiles[0]), tiles[1], 1),
                       _mm256_inserti128_si256(_mm256_castsi128_si256(tiles[2]), tiles[3], 1)};
  for (uint16_t i = 0; i < count; ++i) {
    const ChargedRun run = run_at(runs, i);
    if (short_block(run)) [[likely]] {
      wide_short_span(page.bytes + run.offset, wide, run.words, run.first, run.last);
      continue;
    }
    if (run.offset + 2u * run.words > PLANE_BYTES) [[unlikely]]
      return i;
    if (run.words != 0) charged_span(page, tiles, run.offset, run.words, run.first, run.last);
  }
  return count;
}

bool wide_runs_available() {
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return available;
}
#endif

}  // namespace

[[gnu::noinline]] uint16_t charged_runs(const ChargedPage& page, const unsigned char* runs,
                                        uint16_t count) {
#if defined(TALMORIX_WIDE_RUNS)
  if (!grcg_narrow_runs && wide_runs_available()) return wide_charged_runs(page, runs, count);
#endif
#if defined(__SSE2__)
  // The tiles in wide registers, read once for all the runs.
  __m128i tiles[4];
  for (int p = 0; p < 4; ++p) tiles[p] = _mm_set1_epi64x(static_cast<int64_t>(page.patterns[p]));
#else
  const uint64_t(&tiles)[4] = page.patterns;
#endif
  for (uint16_t i = 0; i < count; ++i) {
    const ChargedRun run = run_at(runs, i);
    if constexpr (std::endian::native == std::endian::little) {
      if (short_block(run)) [[likely]] {
        charged_short_span(page.bytes + run.offset, tiles, run.words, run.first, run.last);
        continue;
      }
    }
    if (run.offset + 2u * run.words > PLANE_BYTES) [[unlikely]]
      return i;
    if (run.words != 0) charged_span(page, tiles, run.offset, run.words, run.first, run.last);
  }
  return count;
}

void plane_write_bytes(int plane, uint16_t offset, const uint8_t* source, uint16_t count) {
  const Charger grcg;
  if (grcg.writes == GrcgWrites::plane) {
    std::memcpy(grcg.page[plane] + offset, source, count);
    return;
  }
  const bool modify = grcg.writes == GrcgWrites::charged;
  for (int p = 0; p < 4; ++p) {
    if (!grcg.reaches(p)) continue;
    uint8_t* bytes = grcg.page[p] + offset;
    const uint8_t tile = grcg.tiles[p];
    for (uint16_t i = 0; i < count; ++i) {
      bytes[i] = modify ? charged(bytes[i], tile, source[i]) : tile;
    }
  }
}

void plane_read_bytes(int plane, uint16_t offset, uint8_t* target, uint16_t count) {
  if (!(grcg_state.mode & GRCG_ON)) {
    std::memcpy(target, plane_bytes(plane) + offset, count);
    return;
  }
  for (uint16_t i = 0; i < count; ++i)
    target[i] = plane_read(plane, static_cast<uint16_t>(offset + i));
}
