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
#include "platform/pc98/devices.h"

namespace {

constexpr uint8_t GRCG_ON = 0x80;
constexpr uint8_t GRCG_READ_MODIFY_WRITE = 0x40;
constexpr uint16_t PLANE_BYTES = 0x8000;

uint8_t* plane_bytes(int plane) {
  Pc98State& m = pc98();
  return m.graphics.planes[m.graphics.draw_page & 1][plane];
}

bool protected_plane(uint8_t mode, int plane) { return (mode >> plane) & 1; }

}  // namespace

void grcg_reset() { pc98().grcg = GrcgState{}; }

void grcg_write_mode(uint8_t value) {
  GrcgState& grcg = pc98().grcg;
  grcg.mode = value;
  grcg.next_tile = 0;
}

void grcg_write_tile(uint8_t value) {
  GrcgState& grcg = pc98().grcg;
  grcg.tiles[grcg.next_tile] = value;
  grcg.next_tile = static_cast<uint8_t>((grcg.next_tile + 1) & 3);
}

uint8_t plane_read(int plane, uint16_t offset) {
  offset &= PLANE_BYTES - 1;
  const GrcgState& grcg = pc98().grcg;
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
  const GrcgState& grcg = pc98().grcg;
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
