// The PC-9801 as its software sees it: the I/O ports, the memory map, the interrupt lines and
// vectors and the keys that the game and the stand-in both name. One header for both, so
// that a port the game writes is the port the stand-in answers.
#pragma once

#include <cstdint>

// ---- I/O ports --------------------------------------------------------------------------------

// Interrupt controllers (8259A). The master's IR7 carries the slave.
constexpr uint16_t PORT_PIC_MASTER_COMMAND = 0x00;  // OCW2/OCW3 out, IRR or ISR in
constexpr uint16_t PORT_PIC_MASTER_MASK = 0x02;     // IMR
constexpr uint16_t PORT_PIC_SLAVE_COMMAND = 0x08;
constexpr uint16_t PORT_PIC_SLAVE_MASK = 0x0A;
constexpr uint8_t PIC_END_OF_INTERRUPT = 0x20;  // OCW2: non-specific end of interrupt
constexpr uint8_t PIC_READ_IN_SERVICE = 0x0B;   // OCW3: the next command-port read is the ISR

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
constexpr uint8_t CG_DOT_ACCESS = 0x0B;
constexpr uint8_t CG_CODE_ACCESS = 0x0A;
constexpr uint8_t CG_LEFT_HALF = 0x20;

// Mode flip-flop 2: 00h digital 8 colours, 01h analog 16 colours.
constexpr uint16_t PORT_COLOUR_MODE = 0x6A;

// Graphic charger.
constexpr uint16_t PORT_GRCG_MODE = 0x7C;
constexpr uint16_t PORT_GRCG_TILE = 0x7E;

// Graphics display controller (the graphics GDC): status and parameters at A0h, commands at
// A2h.
constexpr uint16_t PORT_GDC_STATUS_PARAMETER = 0xA0;
constexpr uint16_t PORT_GDC_COMMAND = 0xA2;
// Status bit of both display controllers, set while the vertical retrace lasts.
constexpr uint8_t GDC_STATUS_RETRACE = 0x20;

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

// ---- the screen ------------------------------------------------------------------------------

// The display shows 640 x 400 dots. The text screen over it has 80 columns of 25 rows, a cell
// 8 dots wide and 16 display lines high.
constexpr int DISPLAY_WIDTH = 640;
constexpr int DISPLAY_LINES = 400;
constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 25;
constexpr int CELL_DOTS = 8;
constexpr int CELL_LINES = 16;
// Each graphics plane has 80 bytes a line, 8 dots a byte, and 400 lines a page; the
// 640 x 200 mode the game uses shows lines 0..199, each on two display lines.
constexpr int BYTES_PER_LINE = 80;
constexpr int DOTS_PER_BYTE = 8;
constexpr int PAGE_LINES = 400;
constexpr int VISIBLE_LINES = 200;
static_assert(TEXT_COLUMNS * CELL_DOTS == DISPLAY_WIDTH && TEXT_ROWS * CELL_LINES == DISPLAY_LINES);
static_assert(BYTES_PER_LINE * DOTS_PER_BYTE == DISPLAY_WIDTH && PAGE_LINES == DISPLAY_LINES);

// ---- memory ----------------------------------------------------------------------------------

// Text VRAM: the character words of 80 x 25 cells, then their attribute words 2000h bytes on.
constexpr uint16_t TEXT_SEGMENT = 0xA000;
constexpr uint16_t ATTRIBUTE_SEGMENT = 0xA200;
// The four graphics planes, B R G I, 80 bytes a line, bit 7 the leftmost dot.
constexpr uint16_t PLANE_B = 0xA800;
constexpr uint16_t PLANE_R = 0xB000;
constexpr uint16_t PLANE_G = 0xB800;
constexpr uint16_t PLANE_I = 0xE000;
constexpr uint16_t PlaneSegments[4] = {PLANE_B, PLANE_R, PLANE_G, PLANE_I};
// The BIOS work-area byte at 0000:0500.
constexpr uint16_t WORK_AREA_SEGMENT = 0x0000;
constexpr uint16_t WORK_AREA_OFFSET = 0x0500;

// ---- interrupts ------------------------------------------------------------------------------

constexpr int IRQ_VSYNC = 2;        // master IR2 -> INT 0Ah
constexpr int IRQ_CASCADE = 7;      // master IR7 <- slave
constexpr int SLAVE_IRQ_MOUSE = 5;  // slave IR5 -> INT 15h
constexpr int MASTER_VECTOR_BASE = 0x08;
constexpr int SLAVE_VECTOR_BASE = 0x10;
constexpr int INT_VSYNC = MASTER_VECTOR_BASE + IRQ_VSYNC;       // 0Ah
constexpr int INT_MOUSE = SLAVE_VECTOR_BASE + SLAVE_IRQ_MOUSE;  // 15h
constexpr int INT_STOP = 0x06;                                  // raised by the STOP key
constexpr int INT_CTRL_C = 0x23;                                // called by DOS on Ctrl-C
constexpr int INT_BIOS = 0x18;                                  // CRT and keyboard BIOS
constexpr int INT_DOS = 0x21;
constexpr int INT_FAST_PUTCHAR = 0x29;

// ---- keys ------------------------------------------------------------------------------------

// Characters that keys put into the keyboard buffer.
constexpr uint8_t CHAR_BACKSPACE = 0x08;
constexpr uint8_t CHAR_TAB = 0x09;
constexpr uint8_t CHAR_RETURN = 0x0D;
constexpr uint8_t CHAR_ESC = 0x1B;
constexpr uint8_t CHAR_SPACE = 0x20;

// Key-sense codes of the key matrix: group code >> 3, bit code & 7.
constexpr uint8_t KEY_ESC = 0x00;
constexpr uint8_t KEY_RETURN = 0x1C;
constexpr uint8_t KEY_SPACE = 0x34;
constexpr uint8_t KEY_SHIFT = 0x70;
