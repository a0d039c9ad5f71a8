// The graphics screen as every screen of the game uses it: 640 x 400 addressed lines in two
// pages of four planes, lines 0..199 shown, each on two display lines.
#include "graphics/display.h"

#include "graphics/grcg.h"
#include "graphics/palette.h"
#include "input/keyboard.h"
#include "platform/face/cpu.h"
#include "platform/face/dos.h"
#include "text/text_screen.h"

namespace {

// Port A4h: the page the monitor shows; A6h: the page every processor access reaches; 6Ah
// bit 0: the 16-colour analog palette.
constexpr uint8_t GDC_CHARACTER_ROWS = 0x4B;  // parameter 1: two display lines per VRAM line
constexpr uint8_t SHOW_GRAPHICS = 0x40;
constexpr uint8_t HIDE_GRAPHICS = 0x41;
constexpr uint8_t SET_GRAPHICS_MODE = 0x42;
constexpr uint8_t COLOUR_400_LINES = 0xC1;

// Bit 5 of the BIOS work-area byte is set while the game runs.
constexpr uint8_t GAME_RUNNING_BIT = 0x20;

constexpr uint16_t PAGE_WORDS = PAGE_LINES * BYTES_PER_LINE / 2;
constexpr uint16_t VISIBLE_WORDS = VISIBLE_LINES * BYTES_PER_LINE / 2;
constexpr uint16_t HIDDEN_OFFSET = VISIBLE_LINES * BYTES_PER_LINE;

// In tile-write mode the data written does not matter: each word store puts the tiles (all 0)
// into the 16 pixels of every enabled plane.
void clear_words(uint8_t protect, uint16_t offset, uint16_t words) {
  GrcgMode grcg(GRCG_TILE_WRITE | protect, 0, 0);
  poke_fill(PLANE_B, offset, 0, words);
}

}  // namespace

void graphics_bios(uint8_t function) {
  REGS regs{};
  regs.h.ah = function;
  int86(INT_BIOS, &regs, &regs);
}

void set_graphics_mode(uint8_t mode) {
  outp(PORT_COLOUR_MODE, mode & 1);
  REGS regs{};
  regs.h.ah = SET_GRAPHICS_MODE;
  regs.h.ch = mode & 0xFE;
  int86(INT_BIOS, &regs, &regs);
}

void set_work_area_flag() {
  pokeb(WORK_AREA_SEGMENT, WORK_AREA_OFFSET,
        peekb(WORK_AREA_SEGMENT, WORK_AREA_OFFSET) | GAME_RUNNING_BIT);
}

void clear_work_area_flag() {
  pokeb(WORK_AREA_SEGMENT, WORK_AREA_OFFSET,
        peekb(WORK_AREA_SEGMENT, WORK_AREA_OFFSET) & ~GAME_RUNNING_BIT);
}

void show_page(int16_t page) { outp(PORT_DISPLAY_PAGE, static_cast<uint8_t>(page)); }

void draw_to_page(int16_t page) { outp(PORT_DRAW_PAGE, static_cast<uint8_t>(page)); }

void clear_page() { clear_words(0, 0, PAGE_WORDS); }

void clear_visible() { clear_words(0, 0, VISIBLE_WORDS); }

void clear_hidden_lines() { clear_words(0, HIDDEN_OFFSET, PAGE_WORDS - VISIBLE_WORDS); }

void clear_planes(int16_t colour) { clear_words(~colour & 0x0F, 0, PAGE_WORDS); }

void clear_both_pages() {
  draw_to_page(1);
  clear_page();
  draw_to_page(0);
  clear_page();
  show_page(0);
}

void graphics_startup() {
  graphics_bios(HIDE_GRAPHICS);
  set_graphics_mode(COLOUR_400_LINES);
  // Function-key line and cursor hidden, text screen cleared.
  dos_printf("\x1b[>1h");
  dos_printf("\x1b[>5h");
  dos_printf("\x1b[2J");
  clear_both_pages();
  set_work_area_flag();
  outp(PORT_GDC_COMMAND, GDC_CHARACTER_ROWS);
  outp(PORT_GDC_STATUS_PARAMETER, 0x01);
  set_black_palette();
  graphics_bios(SHOW_GRAPHICS);
}

// The analog mode and the two display lines per VRAM line stay as they are; the graphics
// screen stays hidden.
void graphics_shutdown() {
  graphics_bios(HIDE_GRAPHICS);
  clear_both_pages();
  keys_drain();
  clear_work_area_flag();
  dos_printf("\x1b[>1l");
  dos_printf("\x1b[>5l");
  dos_printf("\x1b[2J");
  con_color(7);
  dos_printf("Talmorix ver 1.00\n\n");
}
