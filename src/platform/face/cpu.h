// The processor as the game sees it: I/O ports, real-mode memory by segment and offset, the
// interrupt flag, software interrupts and the interrupt vector table.
//
// Every port access, software interrupt and cpu_idle() is a safe point: before it acts it
// delivers every interrupt that is due, in time order, to the handler in the vector table,
// while interrupts are enabled and the controller line is unmasked and not in service. So
// an interrupt handler runs between two of these calls, on the game's own thread, exactly as
// it would between two instructions. Memory accesses (peek/poke and the block forms) are not
// safe points: they are the processor's plain loads and stores.
#pragma once

#include <cstdint>

#include "platform/face/registers.h"

// ---- I/O ports -----------------------------------------------------------------------------
void outp(uint16_t port, uint8_t value);
void outpw(uint16_t port, uint16_t value);  // a 16-bit OUT: the device sees the low byte
uint8_t inp(uint16_t port);

// ---- real-mode memory: linear address = segment x 16 + offset, within 1 MiB ---------------
// Where the address falls on a device window (text VRAM at A000h/A200h, the graphics planes
// at A800h, B000h, B800h and E000h) the device answers, with the GRCG in between for the
// planes while it is on. 16-bit accesses are little-endian: the low byte at the lower address.
uint8_t peekb(uint16_t segment, uint16_t offset);
uint16_t peek(uint16_t segment, uint16_t offset);
void pokeb(uint16_t segment, uint16_t offset, uint8_t value);
void poke(uint16_t segment, uint16_t offset, uint16_t value);

// Block forms, as REP STOSW / REP MOVSB would do them; the same effects as the single
// accesses one after the other with the offset counting up (and wrapping within the segment).
void poke_fill(uint16_t segment, uint16_t offset, uint16_t value, uint16_t word_count);
void poke_bytes(uint16_t segment, uint16_t offset, const uint8_t* source, uint16_t count);
// STOSW, REP STOSW, STOSW with DI running on: the word `first`, `count` words of `fill`, the
// word `last`; the same effects as poke, poke_fill and poke one after the other.
void poke_span(uint16_t segment, uint16_t offset, uint16_t first, uint16_t fill, uint16_t count,
               uint16_t last);
// Runs of words one after the other in one segment, as a loop of string stores makes them:
// each the word `first` at `offset`, then `words` - 2 words of the shared `fill`, then the
// word `last`, the same effects as poke_span; a run of one word is the store of `first` alone,
// as poke. A run of no words stores nothing.
struct WordRun {
  uint16_t offset;
  uint16_t words;
  uint16_t first;
  uint16_t last;
};
void poke_runs(uint16_t segment, const WordRun* runs, uint16_t count, uint16_t fill);
void peek_bytes(uint16_t segment, uint16_t offset, uint8_t* target, uint16_t count);

// ---- the interrupt flag --------------------------------------------------------------------
void disable();  // CLI
void enable();   // STI; a safe point, so anything due is delivered at once

// ---- software interrupts -------------------------------------------------------------------
// INT intno with the registers of *in; the registers afterwards go to *out (in and out may
// be the same). Returns out->x.ax. The stand-in serves INT 18h (CRT and keyboard BIOS),
// INT 21h (DOS) and INT 29h (fast console output).
int int86(int intno, const REGS* in, REGS* out);
int intdos(const REGS* in, REGS* out);  // int86(0x21, ...)

// ---- the interrupt vector table ------------------------------------------------------------
// A handler (InterruptHandler) runs with interrupts disabled, and the flag is restored when
// it returns, as IRET does.
InterruptHandler dos_getvect(int intno);                // INT 21h function 35h
void dos_setvect(int intno, InterruptHandler handler);  // INT 21h function 25h

// ---- waiting -------------------------------------------------------------------------------
// HLT: the processor sleeps until the next interrupt. Every loop that waits for something an
// interrupt changes calls it; with interrupts disabled it returns after the next due event
// all the same, so that a wait never hangs the machine.
void cpu_idle();
