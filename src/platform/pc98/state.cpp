// The one machine's state, and each device's part of it. The parts are bound here, to
// addresses fixed at link time, so that a device names only its own state and never this
// object, and the object stays one value that a tool may copy and put back whole.
#include "platform/pc98/state.h"

#include "platform/pc98/interrupts.h"
#include "platform/pc98/low_memory.h"
#include "platform/pc98/vsync.h"

namespace {

Pc98State machine;

}  // namespace

GraphicsState& graphics_state = machine.graphics;
GrcgState& grcg_state = machine.grcg;
PaletteState& palette_state = machine.palette;
TextState& text_state = machine.text;
GlyphRamState& glyph_ram_state = machine.glyphs;
PicState& pic_master = machine.master;
PicState& pic_slave = machine.slave;
bool& vsync_armed = machine.vsync_armed;
MouseInterfaceState& mouse_state = machine.mouse;
KeyboardState& keyboard_state = machine.keyboard;
uint8_t (&low_memory)[0x600] = machine.low_memory;
bool& interrupts_enabled = machine.interrupts_enabled;

Pc98State& pc98() { return machine; }
