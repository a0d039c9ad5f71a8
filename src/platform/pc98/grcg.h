// The graphic charger between the processor and the four planes of the drawing page.
#pragma once

#include <cstdint>

// What a store through a plane window does, as the mode register last decided it.
enum class GrcgWrites : uint8_t {
  plane,    // off: the store reaches the plane of its window alone
  tiles,    // tile write: every reached plane takes its tile
  charged,  // read-modify-write: the tile's bit under each 1 bit of the data
};

struct GrcgState {
  uint8_t mode;       // port 7Ch: bit 7 on, bit 6 read-modify-write, bits 0..3 protect B R G I
  uint8_t tiles[4];   // B R G I
  uint8_t next_tile;  // which tile the next write of port 7Eh sets
  // The mode and the tiles decoded when they are written, so that no store decodes them again.
  GrcgWrites writes;
  uint8_t reached;         // bit p: plane p takes the charger's stores (0 while it is off)
  uint64_t tile_bytes[4];  // each tile in all eight bytes
  uint64_t tile_words;     // each tile in both bytes of a word, B in the lowest word
};
// This device's part of the one machine (state.h), which holds it.
extern GrcgState& grcg_state;

void grcg_reset();
void grcg_write_mode(uint8_t value);
void grcg_write_tile(uint8_t value);

// Graphics memory through the charger: plane 0..3 = B R G I; offset within the plane's 32 KB
// window of the drawing page.
uint8_t plane_read(int plane, uint16_t offset);
void plane_write(int plane, uint16_t offset, uint8_t value);
// Both bytes of a word, low byte first, within one plane window (offset + 2 <= 8000h).
void plane_write_word(int plane, uint16_t offset, uint16_t value);
// Blocks within one plane window (offset + length <= 8000h): the same effects as the single
// accesses one after the other.
void plane_fill(int plane, uint16_t offset, uint16_t value, uint16_t word_count);
// The word `first`, `count` words of `fill`, the word `last`, at rising offsets within one
// plane window (offset + 2 x (count + 2) <= 8000h).
void plane_span(int plane, uint16_t offset, uint16_t first, uint16_t fill, uint16_t count,
                uint16_t last);
// The charger as the game's polygons have it (read-modify-write into all four planes, a fill
// of all ones), read once for many spans; false, and nothing read, where it is set otherwise.
struct ChargedPage {
  uint64_t patterns[4];  // each tile in all eight bytes
  uint64_t tiles;        // as GrcgState::tile_words
  uint8_t* bytes;        // plane B of the drawing page, the other planes 32 KB apart
};
bool charged_page(uint16_t fill, ChargedPage& page);
// A run of words of such a page: `first` at `offset`, the fill, `last`; one word is `first`
// alone, none stores nothing. The processor's runs (WordRun of its face) have this layout.
struct ChargedRun {
  uint16_t offset;
  uint16_t words;
  uint16_t first;
  uint16_t last;
};
// The runs whose bytes lie at `runs`, in turn, up to the first that the plane window does not
// hold whole (offset + 2 x words > 8000h): how many were stored. The charger must not have
// changed since the page was read.
uint16_t charged_runs(const ChargedPage& page, const unsigned char* runs, uint16_t count);
// Set by a test: charged_runs keeps to 128-bit registers even where the processor has wider
// ones, so that both ways are tried on one machine.
extern bool grcg_narrow_runs;
void plane_write_bytes(int plane, uint16_t offset, const uint8_t* source, uint16_t count);
void plane_read_bytes(int plane, uint16_t offset, uint8_t* target, uint16_t count);
