// The graphic charger (GRCG) of the PC-9801: with it on, one access at the B-plane window
// reaches all four planes at once.
//
// Port 7Ch, the mode register: bit 7 turns the charger on; with bit 6 clear (tile-write mode,
// 80h) every write stores the tiles whatever the data, and every read compares the four planes
// with the tiles (1 where all four bits of a pixel match); with bit 6 set (read-modify-write,
// C0h) each 1 bit written takes the tile bit of its plane and each 0 bit leaves the pixel
// alone. Bits 0..3 set write-protect planes B, R, G, I. 0 turns it off.
// Port 7Eh, the tiles: after a mode write, four writes in the order B, R, G, I.
#pragma once

#include <cstdint>

#include "platform/face/cpu.h"
#include "platform/face/pc98.h"

constexpr uint8_t GRCG_TILE_WRITE = 0x80;
constexpr uint8_t GRCG_READ_MODIFY_WRITE = 0xC0;

// The charger on for one primitive, off again when the object goes out of scope, so that no
// primitive can return with it on. The tile of each plane is the pattern where the colour has
// that plane's bit and 0 where it has not.
class GrcgMode {
 public:
  GrcgMode(uint8_t mode, int16_t colour, uint8_t pattern) {
    outp(PORT_GRCG_MODE, mode);
    for (int plane = 0; plane < 4; ++plane) {
      outp(PORT_GRCG_TILE, (colour >> plane) & 1 ? pattern : 0);
    }
  }
  // The closing write is a safe point, where a switched-off machine ends the program with
  // PowerOff: the destructor lets it through rather than being noexcept, as a destructor is
  // by default, which would end the process instead. Nothing between the opening and the
  // closing write is a safe point, so no other PowerOff is ever in flight when it runs.
  ~GrcgMode() noexcept(false) { outp(PORT_GRCG_MODE, 0); }
  GrcgMode(const GrcgMode&) = delete;
  GrcgMode& operator=(const GrcgMode&) = delete;
};
