// The I/O ports of the PC-9801 that the stand-in answers, by the device behind them.
#pragma once

#include <cstdint>

// Interrupt controllers (8259A). The master's IR7 carries the slave.
constexpr uint16_t PORT_PIC_MASTER_COMMAND = 0x00;  // OCW2/OCW3 out, IRR or ISR in
constexpr uint16_t PORT_PIC_MASTER_MASK = 0x02;     // IMR
constexpr uint16_t PORT_PIC_SLAVE_COMMAND = 0x08;
constexpr uint16_t PORT_PIC_SLAVE_MASK = 0x0A;

// Text display controller (the text GDC): status, bit 5 while the vertical retrace lasts.
constexpr uint16_t PORT_TEXT_GDC_STATUS = 0x60;
// Any write arms the vertical-sync interrupt (IRQ 2) for the next retrace.
constexpr uint16_t PORT_VSYNC_ARM = 0x64;

// Character generator: mode flip-flop (0Bh dot access, 0Ah code access), code, line, data.
constexpr uint16_t PORT_MODE_FLIP_FLOP = 0x68;
constexpr uint16_t PORT_CG_CODE_LOW = 0xA1;
constexpr uint16_t PORT_CG_CODE_HIGH = 0xA3;  // first JIS byte less 20h
constexpr uint16_t PORT_CG_LINE = 0xA5;       // bits 0..3 line, bit 5 left half
constexpr uint16_t PORT_CG_DATA = 0xA9;

// Mode flip-flop 2: 00h digital 8 colours, 01h analog 16 colours.
constexpr uint16_t PORT_COLOUR_MODE = 0x6A;

// Graphic charger.
constexpr uint16_t PORT_GRCG_MODE = 0x7C;
constexpr uint16_t PORT_GRCG_TILE = 0x7E;

// Graphics display controller (the graphics GDC): status and parameters at A0h, commands at
// A2h.
constexpr uint16_t PORT_GDC_STATUS_PARAMETER = 0xA0;
constexpr uint16_t PORT_GDC_COMMAND = 0xA2;

// Page select: the page the monitor shows and the page the processor reaches.
constexpr uint16_t PORT_DISPLAY_PAGE = 0xA4;
constexpr uint16_t PORT_DRAW_PAGE = 0xA6;

// Analog palette: index, then the three 4-bit intensities.
constexpr uint16_t PORT_PALETTE_INDEX = 0xA8;
constexpr uint16_t PORT_PALETTE_GREEN = 0xAA;
constexpr uint16_t PORT_PALETTE_RED = 0xAC;
constexpr uint16_t PORT_PALETTE_BLUE = 0xAE;

// Bus-mouse interface (8255) and its interrupt rate.
constexpr uint16_t PORT_MOUSE_A = 0x7FD9;
constexpr uint16_t PORT_MOUSE_B = 0x7FDB;
constexpr uint16_t PORT_MOUSE_C = 0x7FDD;
constexpr uint16_t PORT_MOUSE_CONTROL = 0x7FDF;
constexpr uint16_t PORT_MOUSE_RATE = 0xBFDB;
