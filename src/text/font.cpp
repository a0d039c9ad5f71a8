// The program's 256 glyphs in the user-defined glyph RAM of the character generator, codes
// 7600h..767Fh and 7700h..777Fh; the glyphs found there are saved first and put back at the
// end.
//
// The glyph RAM is reached through ports: 68h takes 0Bh for dot access and 0Ah to go back to
// code access; A1h takes the code's low byte and A3h its high byte less 20h; A5h selects the
// line (bits 0..3) and the half (bit 5 set: the left half); A9h reads or writes the 8 dots of
// that half line. The generator is only safe to touch during a vertical retrace, while bit 5
// of port 60h (the text display controller's status) is set.
#include "text/font.h"

#include "platform/face/cpu.h"
#include "platform/face/dos.h"
#include "platform/face/pc98.h"
#include "text/image_loader.h"

namespace {

constexpr uint16_t FIRST_USER_GLYPH = 0x7600;
constexpr uint16_t GLYPH_COUNT = 256;
constexpr int GLYPH_LINES = 16;
constexpr uint32_t GLYPH_BYTES = 2 * GLYPH_LINES;
constexpr uint32_t GLYPH_SAVE_BYTES = GLYPH_COUNT * GLYPH_BYTES;

// Shift-JIS: "not enough memory" and "the font file is wrong".
constexpr const char* NO_MEMORY_MESSAGE =
    "\x83\x81\x83\x82\x83\x8a\x82\xaa\x91\xab\x82\xe8\x82\xc8\x82\xa2\n";
constexpr const char* BAD_FONT_MESSAGE =
    "\x83\x74\x83\x48\x83\x93\x83\x67\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x95\xcf\x82\xc5"
    "\x82\xb7\n";

// Every glyph waits again: several can fall into one retrace.
void select_glyph(uint16_t code) {
  while ((inp(PORT_TEXT_GDC_STATUS) & GDC_STATUS_RETRACE) == 0) {
  }
  outp(PORT_MODE_FLIP_FLOP, CG_DOT_ACCESS);
  outp(PORT_CG_CODE_LOW, static_cast<uint8_t>(code));
  outp(PORT_CG_CODE_HIGH, static_cast<uint8_t>((code >> 8) - 0x20));
}

// The user glyphs run 00h..7Fh in the low byte, then on in the next high byte.
uint16_t next_code(uint16_t code) {
  uint8_t low = static_cast<uint8_t>(code + 1);
  uint8_t high = static_cast<uint8_t>(code >> 8);
  if (low == 0x80) {
    low = 0;
    ++high;
  }
  return static_cast<uint16_t>(high << 8 | low);
}

// The font must be one bit a dot, 16 x 16 dots a glyph and hold at least the 256 glyphs that
// are copied from the start of its block.
bool is_usable_font(const ImageHeader& header) {
  const int32_t count = int32_t{image_header_word(header, BFNT_LAST)} -
                        image_header_word(header, BFNT_FIRST) + 1;
  return (header.raw[BFNT_COLOUR] & 0x7F) == 0 && image_header_word(header, BFNT_WIDTH) == 16 &&
         image_header_word(header, BFNT_HEIGHT) == 16 && count >= GLYPH_COUNT;
}

}  // namespace

uint8_t* glyph_save = nullptr;

void cg_read_glyphs(uint16_t count, uint16_t code, uint8_t* dest) {
  for (uint16_t g = 0; g < count; ++g) {
    select_glyph(code);
    for (uint8_t line = 0; line < GLYPH_LINES; ++line) {
      outp(PORT_CG_LINE, line);
      const uint8_t right = inp(PORT_CG_DATA);
      outp(PORT_CG_LINE, line | CG_LEFT_HALF);
      const uint8_t left = inp(PORT_CG_DATA);
      *dest++ = left;
      *dest++ = right;
    }
    outp(PORT_MODE_FLIP_FLOP, CG_CODE_ACCESS);
    code = next_code(code);
  }
}

void cg_write_glyphs(uint16_t count, uint16_t code, const uint8_t* src) {
  for (uint16_t g = 0; g < count; ++g) {
    select_glyph(code);
    for (uint8_t line = 0; line < GLYPH_LINES; ++line) {
      outp(PORT_CG_LINE, line | CG_LEFT_HALF);
      outp(PORT_CG_DATA, *src++);
      outp(PORT_CG_LINE, line);
      outp(PORT_CG_DATA, *src++);
    }
    outp(PORT_MODE_FLIP_FLOP, CG_CODE_ACCESS);
    code = next_code(code);
  }
}

// The glyph RAM is not touched until the font has loaded and passed its checks, so a failed
// install leaves the machine's glyphs as they were.
int16_t font_install(const char* path) {
  glyph_save = static_cast<uint8_t*>(far_malloc(GLYPH_SAVE_BYTES));
  if (glyph_save == nullptr) {
    dos_printf("%s", NO_MEMORY_MESSAGE);
    return FONT_NO_MEMORY;
  }
  ImageHeader header{};
  ImageBlock* block = image_load(path, &header, 0);
  if (header.palette != nullptr) far_free(header.palette);  // a font's palette is of no use
  if (block != nullptr && !is_usable_font(header)) {
    far_free(block);
    block = nullptr;
  }
  if (block == nullptr) {
    far_free(glyph_save);
    glyph_save = nullptr;
    dos_printf("%s", BAD_FONT_MESSAGE);
    return FONT_FILE_UNUSABLE;
  }
  cg_read_glyphs(GLYPH_COUNT, FIRST_USER_GLYPH, glyph_save);
  cg_write_glyphs(GLYPH_COUNT, FIRST_USER_GLYPH, block);
  far_free(block);
  return FONT_INSTALLED;
}

void font_restore() {
  if (glyph_save == nullptr) return;  // nothing was installed
  cg_write_glyphs(GLYPH_COUNT, FIRST_USER_GLYPH, glyph_save);
  far_free(glyph_save);
  glyph_save = nullptr;
}
