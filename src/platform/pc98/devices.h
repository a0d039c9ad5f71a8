// How the devices of the stand-in reach each other: the port bus calls the devices' port
// handlers, the clock calls the devices' events, and machine_reset puts each to its power-on
// state. The visible state of the devices is Pc98State (machine.h); what no host or test
// needs to see stays inside the device's own file.
#pragma once

#include <cstdint>

#include "platform/machine.h"

// The devices of the one machine (pc98() to everyone outside the stand-in's own files, which
// use the object directly on their hot paths).
extern Pc98State pc98_state;

// ---- power-on -------------------------------------------------------------------------------
void grcg_reset();
void display_reset();
void palette_reset();
void gdc_reset();
void text_vram_reset();
void glyph_ram_reset();
void pic_reset();
void vsync_reset();
void mouse_reset();
void keyboard_reset();
void clock_reset(const MachineConfig& config);

// ---- graphics memory through the GRCG -------------------------------------------------------
// plane 0..3 = B R G I; offset within the plane's 32 KB window of the drawing page.
uint8_t plane_read(int plane, uint16_t offset);
void plane_write(int plane, uint16_t offset, uint8_t value);
// Both bytes of a word, low byte first, within one plane window (offset + 2 <= 8000h).
void plane_write_word(int plane, uint16_t offset, uint16_t value);
// Blocks within one plane window (offset + length <= 8000h): the same effects as the single
// accesses one after the other.
void plane_fill(int plane, uint16_t offset, uint16_t value, uint16_t word_count);
void plane_write_bytes(int plane, uint16_t offset, const uint8_t* source, uint16_t count);
void plane_read_bytes(int plane, uint16_t offset, uint8_t* target, uint16_t count);
void grcg_write_mode(uint8_t value);
void grcg_write_tile(uint8_t value);

// ---- display ports --------------------------------------------------------------------------
void display_page_write(uint16_t port, uint8_t value);
void colour_mode_write(uint8_t value);
void palette_write(uint16_t port, uint8_t value);
uint8_t palette_read(uint16_t port);
void gdc_write(uint16_t port, uint8_t value);
uint8_t gdc_status();       // the graphics GDC's status at A0h
uint8_t text_gdc_status();  // the text GDC's status at 60h

// ---- character generator --------------------------------------------------------------------
void glyph_ram_write(uint16_t port, uint8_t value);
uint8_t glyph_ram_read(uint16_t port);

// ---- interrupts ------------------------------------------------------------------------------
void pic_write(uint16_t port, uint8_t value);
uint8_t pic_read(uint16_t port);
void pic_raise_master(int line);
void pic_raise_slave(int line);
int pic_acknowledge();  // the vector of the line taken into service, or -1
void pic_default_master_handler();
void pic_default_slave_handler();
void vectors_reset();
// A software interrupt the keyboard raises (STOP, Ctrl-C): it runs at the next safe point
// whether or not interrupts are enabled.
void raise_software_interrupt(int intno);
// Runs every interrupt that may run now, in order; returns when none is left.
void deliver_interrupts();
// INT intno through the vector table, as the processor does it: flag cleared, handler, flag
// restored.
void call_vector(int intno);

// ---- vertical sync ---------------------------------------------------------------------------
void vsync_arm();
void vsync_retrace();  // the moment a retrace begins: raise IRQ 2 if armed
bool in_vertical_retrace();

// ---- mouse interface -------------------------------------------------------------------------
uint8_t mouse_read(uint16_t port);
void mouse_write(uint16_t port, uint8_t value);
void mouse_tick();  // the interface's interrupt clock

// ---- BIOS ------------------------------------------------------------------------------------
void bios_int18(REGS* regs);

// ---- clock -----------------------------------------------------------------------------------
HostHooks* machine_hooks();
int64_t clock_since_retrace_ns();  // now less the last retrace; -1 before the first
