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

#include <cstring>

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

void grcg_reset() { grcg_state = GrcgState{}; }

void grcg_write_mode(uint8_t value) {
  GrcgState& grcg = grcg_state;
  grcg.mode = value;
  grcg.next_tile = 0;
}

void grcg_write_tile(uint8_t value) {
  GrcgState& grcg = grcg_state;
  grcg.tiles[grcg.next_tile] = value;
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
// charger's registers and the drawing page are read into locals first, so that no store
// makes the next one read them again.
struct Charger {
  uint8_t mode;
  uint8_t tiles[4];
  uint8_t (*page)[PLANE_BYTES];
  Charger() : mode(grcg_state.mode), page(graphics_state.planes[graphics_state.draw_page & 1]) {
    std::memcpy(tiles, grcg_state.tiles, sizeof tiles);
  }
  bool on() const { return mode & GRCG_ON; }
  bool modify() const { return mode & GRCG_READ_MODIFY_WRITE; }
  bool reaches(int plane) const { return !protected_plane(mode, plane); }
};

}  // namespace

void plane_write(int plane, uint16_t offset, uint8_t value) {
  offset &= PLANE_BYTES - 1;
  const Charger grcg;
  if (!grcg.on()) {
    grcg.page[plane][offset] = value;
    return;
  }
  for (int p = 0; p < 4; ++p) {
    if (!grcg.reaches(p)) continue;
    uint8_t& byte = grcg.page[p][offset];
    byte = grcg.modify() ? charged(byte, grcg.tiles[p], value) : grcg.tiles[p];
  }
}

// All four planes are read before any is written: the planes lie 32 KB apart, and a load
// that follows a store to a multiple of 4 KB away waits on it as if it were the same address.
void plane_write_word(int plane, uint16_t offset, uint16_t value) {
  const uint8_t data_bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  const Charger grcg;
  if (!grcg.on()) {
    std::memcpy(grcg.page[plane] + offset, data_bytes, 2);
    return;
  }
  // The word as it lies in memory, so that each byte meets its own data byte.
  uint16_t data;
  std::memcpy(&data, data_bytes, 2);
  uint16_t words[4];
  for (int p = 0; p < 4; ++p) std::memcpy(&words[p], grcg.page[p] + offset, 2);
  const bool modify = grcg.modify();
  for (int p = 0; p < 4; ++p) {
    if (!grcg.reaches(p)) continue;
    const auto tile = static_cast<uint16_t>(grcg.tiles[p] * 0x0101u);
    const auto word = modify ? static_cast<uint16_t>((words[p] & ~data) | (tile & data)) : tile;
    std::memcpy(grcg.page[p] + offset, &word, 2);
  }
}

void plane_fill(int plane, uint16_t offset, uint16_t value, uint16_t word_count) {
  const auto low = static_cast<uint8_t>(value);
  const auto high = static_cast<uint8_t>(value >> 8);
  const size_t length = 2u * word_count;
  const Charger grcg;
  if (!grcg.on()) {
    uint8_t* bytes = grcg.page[plane] + offset;
    if (low == high) {
      fill_run(bytes, low, length);
      return;
    }
    for (uint16_t i = 0; i < word_count; ++i) {
      bytes[2 * i] = low;
      bytes[2 * i + 1] = high;
    }
    return;
  }
  // Read-modify-write with every data bit set stores the whole tile, as tile write does: the
  // game's spans and bands are all filled so.
  const bool whole_tile = !grcg.modify() || value == 0xFFFF;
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

void plane_write_bytes(int plane, uint16_t offset, const uint8_t* source, uint16_t count) {
  const Charger grcg;
  if (!grcg.on()) {
    std::memcpy(grcg.page[plane] + offset, source, count);
    return;
  }
  const bool modify = grcg.modify();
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
  for (uint16_t i = 0; i < count; ++i) target[i] = plane_read(plane, static_cast<uint16_t>(offset + i));
}
