// The one machine: every device's state in one global object that the host drives and the
// tests reset and inspect. The game never includes this header; it reaches the machine
// through cpu.h and dos/dos.h only.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "platform/cpu.h"
#include "platform/dos/dos.h"
#include "platform/pc98.h"

// ---- what the host tells the machine -------------------------------------------------------
struct MachineConfig {
  double refresh_hz = 56.42;    // vertical retraces per second
  double mouse_hz = 120.0;      // mouse interface interrupts per second (rate port BFDBh = 0)
  bool virtual_time = true;     // false: the steady clock of the window host, the same
                                // machine time held to the wall
  uint32_t memory_kb = 512;     // the arena of far_malloc
  std::string drive_root = "."; // host directory mounted as A:
  std::string score_overlay;    // host directory that written files go to and are read from
                                // first ("" for none; one that cannot be opened takes no file)
  // When set, drive A: is these files in memory instead of a host directory, each under its
  // DOS path as the drive folds it (drive_memory_key): for the fuzz targets, which test the
  // readers and the DOS file calls, not the host's files.
  std::map<std::string, std::string>* memory_files = nullptr;
  DosDate date{2000, 1, 1};     // what INT 21h function 2Ah reports
  FILE* host_stdout = stdout;   // console text before the display is set up and after it
  FILE* host_stderr = stderr;   // console text while the display is up (echo); nullptr mutes
};

// The hooks by which the machine reaches its body. All are called on the game's thread, from
// inside a safe point.
class HostHooks {
 public:
  virtual ~HostHooks() = default;
  // At every vertical retrace, right after the retrace event (the moment a monitor takes its
  // picture and an input script takes its next step). k counts from 1 at power-on.
  virtual void on_retrace(uint64_t k) { (void)k; }
  // At every tick of the mouse interface's clock, right before the interface raises its
  // interrupt (and whether or not that interrupt is on): the moment a host hands over the
  // mouse counts and buttons its own devices gave since the last tick, so that the handler
  // latches them exactly as a real mouse's counter would have them. j counts from 1.
  virtual void on_mouse_tick(uint64_t j) { (void)j; }
  // Steady clock only: sleep until machine time t (seconds since power-on; on the host's
  // steady clock at machine_wall_origin() + t), pumping the host's events meanwhile. Input
  // that comes meanwhile is kept for the next tick or retrace. It may return early; the
  // machine then sleeps on.
  virtual void wait_until(double t) { (void)t; }
};

// What a tool that studies the program (a benchmark, a test) is told of each store the
// program makes into memory: pokeb, poke, poke_fill and poke_bytes, whatever the address
// reaches (planes, text VRAM, the work area or the open bus). Once a call, with the bytes
// the call covers (two a word; 0 for an empty block), before the store reaches the device,
// so that the observer sees the machine (the charger's mode, the old bytes) as the store
// finds it. Loads are not told, nor the stand-in's own changes to device state. With none
// set, a store pays one test of a pointer and nothing more.
using MemoryStoreObserver = void (*)(uint16_t segment, uint16_t offset, uint32_t bytes);

// ---- power -------------------------------------------------------------------------------
// Power-on state of every device; the previous run's files are closed (half-written ones
// discarded) and its memory freed. Tests call it first. It also drops the hooks and the
// memory-store observer, so a host or tool sets them after the reset.
void machine_reset(const MachineConfig& config = MachineConfig{});
void machine_set_hooks(HostHooks* hooks);  // nullptr for none
void machine_set_memory_store_observer(MemoryStoreObserver observer);  // nullptr for none

// Runs a DOS program: argv[0] is "A:\TALMORIX.EXE", then the given arguments. Returns its exit
// status: what the entry returned or passed to dos_exit; MACHINE_OFF when the machine was
// switched off first; ENDED_BY_BREAK when the default STOP or Ctrl-C handler ended it.
using ProgramEntry = int (*)(int argc, char** argv);
constexpr int MACHINE_OFF = 3;
constexpr int ENDED_BY_BREAK = 4;
int machine_run(ProgramEntry entry, int argc, const char* const* args);

// Switches the machine off: the program stops at its next safe point and machine_run returns
// MACHINE_OFF. Safe to call from a hook.
void machine_power_off();
bool machine_is_off();

// ---- time --------------------------------------------------------------------------------
double machine_now();             // seconds since power-on on the machine's clock
// The steady clock: the host's steady time at which machine time 0 falls. It moves on when
// the host fell too far behind and the machine let that time go, and once when the program
// first waits (its start-up is not held to the wall).
std::chrono::steady_clock::time_point machine_wall_origin();
uint64_t machine_retraces();      // vertical retraces since power-on
double machine_retrace_time(uint64_t retrace);  // machine time of retrace k (k >= 1)
uint64_t machine_mouse_ticks();   // ticks of the mouse interface's clock since power-on
// How many ticks of the mouse interface's clock fall before retrace k (a tick at the very
// moment of a retrace comes after it).
uint64_t machine_mouse_ticks_before(uint64_t retrace);
uint64_t machine_safe_points();   // safe points since power-on (a measure of work)

// Runs the clock on without a program (tests of the devices): delivers what falls due.
void machine_advance(double seconds);

// ---- input the host feeds ----------------------------------------------------------------
void mouse_move(int dx, int dy);           // counts; reported at most -128..127 per latch
void mouse_button(bool left, bool down);   // left: true for the left button
void key_type(uint8_t character);          // into the keyboard buffer (BIOS type-ahead)
void key_matrix_set(uint8_t code, bool down);  // a key's bit in the key-sense matrix:
                                               // group code >> 3, bit code & 7
void key_stop();     // the STOP key: INT 06h
void key_ctrl_c();   // Ctrl-C: INT 23h

// ---- what a monitor shows and a test inspects ---------------------------------------------
struct GraphicsState {
  uint8_t planes[2][4][32768];  // page, plane B R G I, byte offset (400 lines of 80 bytes)
  uint8_t display_page;         // port A4h
  uint8_t draw_page;            // port A6h
  bool shown;                   // CRT BIOS 40h/41h
  bool analog;                  // port 6Ah bit 0
  uint8_t mode;                 // CRT BIOS 42h CH
  uint8_t lines_per_row;        // GDC command 4Bh parameter + 1: display lines per VRAM line
};

struct GrcgState {
  uint8_t mode;       // port 7Ch: bit 7 on, bit 6 read-modify-write, bits 0..3 protect B R G I
  uint8_t tiles[4];   // B R G I
  uint8_t next_tile;  // which tile the next write of port 7Eh sets
};

struct PaletteState {
  uint8_t index;                        // port A8h
  uint8_t green[16], red[16], blue[16];  // 0..15
  uint32_t generation;                  // counts writes, so a host rebuilds its lookup
};

struct TextState {
  uint16_t cells[4096];       // A000h: character words
  uint16_t attributes[4096];  // A200h: attribute words
};

// The user-defined glyphs of the character generator: codes 7600h..767Fh and 7700h..777Fh.
struct GlyphRamState {
  uint8_t patterns[256][32];  // index (code high byte - 76h) x 128 + low byte; 16 lines of
                              // left byte, right byte
  bool dot_access;            // port 68h 0Bh / 0Ah
  uint8_t code_low, code_high;  // ports A1h, A3h (high byte already less 20h)
  uint8_t line;               // port A5h: bits 0..3 line, bit 5 left half
  uint32_t generation;        // counts writes
};
// What the glyph RAM holds at power-on, so that a test can tell a restored glyph from a lost one.
uint8_t glyph_power_on_byte(int index, int byte);

struct PicState {
  uint8_t mask;      // IMR
  uint8_t in_service;  // ISR
  uint8_t requests;    // IRR
  bool read_isr;     // OCW3 0Bh: the next read of the command port returns the ISR
};

struct MouseInterfaceState {
  uint8_t port_c;            // bit 7 latch, bit 6 Y, bit 5 high nibble, bit 4 interrupt off
  int pending_x, pending_y;  // counts moved since the last latch
  int8_t latched_x, latched_y;
  bool left, right;          // held
  uint8_t rate;              // port BFDBh
};

struct KeyboardState {
  uint8_t buffer[16];  // type-ahead ring
  uint8_t head, count;
  uint8_t matrix[16];  // key-sense groups
  // STOP and Ctrl-C strokes since power-on: they leave nothing else behind that a host
  // recording its input could see.
  uint32_t stops, breaks;
};

struct Pc98State {
  GraphicsState graphics;
  GrcgState grcg;
  PaletteState palette;
  TextState text;
  GlyphRamState glyphs;
  PicState master, slave;
  bool vsync_armed;  // a write to port 64h arms one interrupt at the next retrace
  MouseInterfaceState mouse;
  KeyboardState keyboard;
  uint8_t low_memory[0x600];  // 0000:0000..05FF, the vector area and BIOS work area
  bool interrupts_enabled;
};

Pc98State& pc98();  // the devices of the one machine

// Console state, for the tests and the readable text dump.
struct ConsoleState {
  uint8_t row, column;   // cursor
  uint8_t attribute;     // current attribute
  bool function_keys_hidden;  // ESC[>1h: the display is up, text is echoed to stderr
  bool cursor_hidden;         // ESC[>5h
};
ConsoleState& console();
