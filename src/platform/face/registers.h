// The processor's register file and the form of an interrupt routine: the names that the
// game's calls and the stand-in's services both take, with nothing behind them to call.
#pragma once

#include <cstdint>

// The register file of the classic DOS compilers: x.* the 16-bit registers, h.* their halves.
union REGS {
  struct {
    uint16_t ax, bx, cx, dx, si, di, cflag, flags;
  } x;
  struct {
    uint8_t al, ah, bl, bh, cl, ch, dl, dh;
  } h;
};
constexpr uint16_t FLAG_ZERO = 0x0040;  // ZF in x.flags

// An interrupt routine, as the vector table holds it.
using InterruptHandler = void (*)();
