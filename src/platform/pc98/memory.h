// The processor's memory bus (peek and poke of the processor's face): the watch a tool may
// keep on the program's stores.
#pragma once

#include <cstdint>

// What a tool that studies the program (a benchmark, a test) is told of each store the
// program makes into memory: pokeb, poke, poke_fill and poke_bytes, whatever the address
// reaches (planes, text VRAM, the work area or the open bus). Once a call, with the bytes
// the call covers (two a word; 0 for an empty block), before the store reaches the device,
// so that the observer sees the machine (the charger's mode, the old bytes) as the store
// finds it. A poke_span is told as the poke, poke_fill and poke it is made of, each before
// its own store, and poke_runs as the poke or poke_span of each run in turn. Loads are not told,
// nor the stand-in's own changes to device state. With none set, a store pays one test of a pointer
// and nothing more.
using MemoryStoreObserver = void (*)(uint16_t segment, uint16_t offset, uint32_t bytes);
void machine_set_memory_store_observer(MemoryStoreObserver observer);  // nullptr for none
