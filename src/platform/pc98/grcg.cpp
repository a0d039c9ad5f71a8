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
#include <cstring>

#include "platform/pc98/devices.h"

namespace {

constexpr uint8_t GRCG_ON = 0x80;
constexpr uint8_t GRCG_READ_MODIFY_WRITE = 0x40;
constexpr uint16_t PLANE_BYTES = 0x8000;

uint8_t* plane_bytes(int plane) {
  Pc98State& m = pc98_state;
  return m.graphics.planes[m.graphics.draw_page & 1][plane];
}

bool protected_plane(uint8_t mode, int plane) { return (mode >> plane) & 1; }

}  // namespace

void grcg_reset() { pc98_state.grcg = GrcgState{}; }

void grcg_write_mode(uint8_t value) {
  GrcgState& grcg = pc98_state.grcg;
  grcg.mode = value;
  grcg.next_tile = 0;
}

void grcg_write_tile(uint8_t value) {
  GrcgState& grcg = pc98_state.grcg;
  grcg.tiles[grcg.next_tile] = value;
  grcg.next_tile = static_cast<uint8_t>((grcg.next_tile + 1) & 3);
}

uint8_t plane_read(int plane, uint16_t offset) {
  offset &= PLANE_BYTES - 1;
  const GrcgState& grcg = pc98_state.grcg;
  if (!(grcg.mode & GRCG_ON)) return plane_bytes(plane)[offset];
  uint8_t equal = 0xFF;
  for (int p = 0; p < 4; ++p) {
    if (!protected_plane(grcg.mode, p)) {
      equal = static_cast<uint8_t>(equal & ~(plane_bytes(p)[offset] ^ grcg.tiles[p]));
    }
  }
  return equal;
}

void plane_write(int plane, uint16_t offset, uint8_t value) {
  offset &= PLANE_BYTES - 1;
  const GrcgState& grcg = pc98_state.grcg;
  if (!(grcg.mode & GRCG_ON)) {
    plane_bytes(plane)[offset] = value;
    return;
  }
  bool modify = grcg.mode & GRCG_READ_MODIFY_WRITE;
  for (int p = 0; p < 4; ++p) {
    if (protected_plane(grcg.mode, p)) continue;
    uint8_t& byte = plane_bytes(p)[offset];
    byte = modify ? static_cast<uint8_t>((byte & ~value) | (grcg.tiles[p] & value))
                  : grcg.tiles[p];
  }
}

void plane_fill(int plane, uint16_t offset, uint16_t value, uint16_t word_count) {
  const GrcgState& grcg = pc98_state.grcg;
  auto low = static_cast<uint8_t>(value);
  auto high = static_cast<uint8_t>(value >> 8);
  if (!(grcg.mode & GRCG_ON)) {
    uint8_t* bytes = plane_bytes(plane) + offset;
    for (uint16_t i = 0; i < word_count; ++i) {
      bytes[2 * i] = low;
      bytes[2 * i + 1] = high;
    }
    return;
  }
  bool modify = grcg.mode & GRCG_READ_MODIFY_WRITE;
  for (int p = 0; p < 4; ++p) {
    if (protected_plane(grcg.mode, p)) continue;
    uint8_t* bytes = plane_bytes(p) + offset;
    uint8_t tile = grcg.tiles[p];
    if (!modify) {
      std::memset(bytes, tile, 2u * word_count);
      continue;
    }
    for (uint16_t i = 0; i < word_count; ++i) {
      bytes[2 * i] = static_cast<uint8_t>((bytes[2 * i] & ~low) | (tile & low));
      bytes[2 * i + 1] = static_cast<uint8_t>((bytes[2 * i + 1] & ~high) | (tile & high));
    }
  }
}

void plane_write_bytes(int plane, uint16_t offset, const uint8_t* source, uint16_t count) {
  const GrcgState& grcg = pc98_state.grcg;
  if (!(grcg.mode & GRCG_ON)) {
    std::memcpy(plane_bytes(plane) + offset, source, count);
    return;
  }
  for (uint16_t i = 0; i < count; ++i) plane_write(plane, static_cast<uint16_t>(offset + i), source[i]);
}

void plane_read_bytes(int plane, uint16_t offset, uint8_t* target, uint16_t count) {
  if (!(pc98_state.grcg.mode & GRCG_ON)) {
    std::memcpy(target, plane_bytes(plane) + offset, count);
    return;
  }
  for (uint16_t i = 0; i < count; ++i) target[i] = plane_read(plane, static_cast<uint16_t>(offset + i));
}
