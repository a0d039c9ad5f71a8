// The title screen: the logo from the character images, the credits, and the START / EXIT
// menu that the mouse's vertical position selects.
#include "flow/title_screen.h"

#include <cstring>

#include "flow/program.h"
#include "graphics/blocks.h"
#include "graphics/display.h"
#include "graphics/palette.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/retrace.h"
#include "platform/face/pc98.h"
#include "text/text_screen.h"

namespace {

constexpr char CreditLine[] = "BY TALMORIX CREW";       // 16 characters
constexpr char RightsNotice[] = "(C)2026 THE AUTHORS";  // 19 characters
constexpr const char* MenuItems[2] = {"START", "EXIT "};
constexpr TextColumn MENU_COLUMN{34};
constexpr TextRow CREDIT_ROW{20};
constexpr TextRow RIGHTS_ROW{22};
constexpr int16_t ITEM_UNITS = 40;  // mouse units per menu item

// The logo is 16 images of 64 x 16 pixels, 4 x 4, a picture of 256 x 64 pixels.
constexpr int16_t LOGO_FIRST_IMAGE = 32;
constexpr int16_t LOGO_BYTE_COLUMN = 23;
constexpr int16_t LOGO_LINE = 32;

void put_item(int16_t item, uint16_t attribute) {
  text_put_string(MENU_COLUMN, TextRow{static_cast<int16_t>(14 + 2 * item)}, attribute,
                  MenuItems[item]);
}

void put_centred(TextRow row, const char* text) {
  text_put_string(TextColumn{static_cast<int16_t>(40 - std::strlen(text))}, row, ATTR_WHITE, text);
}

}  // namespace

int16_t run_title_screen() {
  for (int16_t r = 0; r < 4; ++r) {
    for (int16_t k = 0; k < 4; ++k) {
      draw_character_image(ByteColumn{static_cast<int16_t>(LOGO_BYTE_COLUMN + 8 * k)},
                           Line{static_cast<int16_t>(LOGO_LINE + 16 * r)},
                           static_cast<int16_t>(LOGO_FIRST_IMAGE + 4 * r + k), character_images);
    }
  }
  set_palette(TitlePalette);
  put_centred(CREDIT_ROW, CreditLine);
  put_centred(RIGHTS_ROW, RightsNotice);
  put_item(0, ATTR_WHITE);
  put_item(1, ATTR_WHITE);

  mouse_set(0, 0, 0, 0, 0, 2 * ITEM_UNITS - 1);
  input_wait_idle();

  int16_t highlighted = -1;
  uint8_t key = 0;
  // key_poll idles until the next interrupt when the buffer is empty: the loop polls as
  // fast as it runs without spinning the machine.
  for (;;) {
    if (MouseState.right != 0 || MouseState.left != 0) {
      break;
    }
    key = key_poll();
    if (key == CHAR_ESC) {
      break;
    }
    int16_t item = static_cast<int16_t>(MouseState.y / ITEM_UNITS);
    // The new limits hold from the next mouse interrupt on; until then y may lie outside.
    item = item < 0 ? 0 : (item > 1 ? 1 : item);
    if (item != highlighted) {
      if (highlighted >= 0) {
        put_item(highlighted, ATTR_WHITE);
      }
      put_item(item, ATTR_RED);
      highlighted = item;
    }
  }

  // FAITHFUL F04: a button that goes down before the first pass has highlighted anything leaves
  // the choice at -1, which the main loop takes as EXIT.
  const int16_t choice = key == CHAR_ESC ? TITLE_EXIT : highlighted;
  if (choice == TITLE_START) {
    for (int i = 0; i < 10; ++i) {
      put_item(0, ATTR_BLACK);
      frame_wait(2);
      put_item(0, ATTR_RED);
      frame_wait(2);
    }
  }
  text_clear_screen();
  fade_to_black(TitlePalette, 1);
  clear_visible();
  return choice;
}
