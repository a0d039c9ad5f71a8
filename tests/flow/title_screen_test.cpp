// The title screen driven on the machine: what it shows, and its result for each way out.
#include "flow/title_screen.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>

#include "flow/program.h"
#include "graphics/palette.h"
#include "input/mouse.h"
#include "scores/screen_driver.h"
#include "support/game_fixture.h"
#include "text/text_screen.h"

namespace {

constexpr uint8_t ESC = 27;

// 48 character images of 512 bytes, each byte telling its image and place apart.
uint8_t images[48 * 512];

uint8_t image_byte(int index) { return static_cast<uint8_t>(index * 7 + index / 512 * 13); }

class TitleScreenTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    for (int i = 0; i < static_cast<int>(sizeof images); ++i) {
      images[i] = image_byte(i);
    }
    character_images = images;
    driver.ready = [] { return MouseState.y_max == 79; };
  }
  // Runs the screen; keys_before go into the keyboard buffer before it opens.
  void run(const char* keys_before = "", bool left_held_before = false) {
    status = run_screen(driver, [&] {
      for (const char* k = keys_before; *k != '\0'; ++k) {
        key_type(static_cast<uint8_t>(*k));
      }
      if (left_held_before) {
        mouse_button(true, true);
        frame_wait(2);  // the mouse interrupt has seen it before the screen opens
      }
      result = run_title_screen();
      ended_at = machine_retraces();
    });
    ASSERT_EQ(status, 0) << "the screen did not end";
  }
  ScreenDriver driver;
  int status = -2;
  int16_t result = -2;
  uint64_t ended_at = 0;
};

struct WayOut {
  const char* name;
  int dy;         // mouse movement before the confirmation
  bool key;       // ESC instead of a button
  bool left;      // which button
  int16_t result;
  bool blinks;
};
// Test names say what a case is; gtest prints the case by it.
void PrintTo(const WayOut& c, std::ostream* out) { *out << c.name; }

const WayOut WaysOut[] = {
    {"left on START", 0, false, true, 0, true},
    {"right on START", 0, false, false, 0, true},
    {"left at y 39", 39, false, true, 0, true},
    {"left at y 40", 40, false, true, 1, false},
    {"right on EXIT", 70, false, false, 1, false},
    {"ESC on START", 0, true, true, 1, false},
    {"ESC on EXIT", 60, true, true, 1, false},
};

class TitleWayOutTest : public TitleScreenTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(TitleWayOutTest, GivesItsResultAndBlinksOnlyForStart) {
  const WayOut& way = GetParam();
  driver.move(2, 0, way.dy);
  if (way.key) {
    driver.key(10, ESC);
  } else {
    driver.press(10, way.left);
  }
  run();
  EXPECT_EQ(result, way.result);
  // Ten blinks of 2 + 2 frames come before the 16 steps of the fade (the first wait of the
  // blink counts from the last frame wait, long past, and ends at once).
  const uint64_t confirmed = driver.start + 10;
  if (way.blinks) {
    EXPECT_GE(ended_at - confirmed, 38u + 16u);
  } else {
    EXPECT_LT(ended_at - confirmed, 30u);
  }
}

INSTANTIATE_TEST_SUITE_P(Title, TitleWayOutTest, ::testing::ValuesIn(WaysOut),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST_F(TitleScreenTest, ShowsLogoCreditsAndTheItemUnderTheMouse) {
  bool logo_ok = true;
  std::string credit, rights, start, exit;
  uint8_t credit_attr = 0, rights_attr = 0;
  uint8_t start_attr[2] = {}, exit_attr[2] = {};
  bool palette_ok = true;
  driver.at(3, [&] {
    for (int r = 0; r < 4; ++r) {
      for (int k = 0; k < 4; ++k) {
        const int image = 32 + 4 * r + k;
        for (int plane = 0; plane < 4; ++plane) {
          for (int row = 0; row < 16; ++row) {
            for (int b = 0; b < 8; ++b) {
              const int offset = (32 + 16 * r + row) * 80 + 23 + 8 * k + b;
              const uint8_t expected = image_byte(image * 512 + plane * 128 + row * 8 + b);
              logo_ok = logo_ok && pc98().graphics.planes[0][plane][offset] == expected;
            }
          }
        }
      }
    }
    for (int i = 0; i < 16; ++i) {
      palette_ok = palette_ok && pc98().palette.green[i] == TitlePalette[i].green &&
                   pc98().palette.red[i] == TitlePalette[i].red &&
                   pc98().palette.blue[i] == TitlePalette[i].blue;
    }
    credit = text_at(24, 20, 16);
    rights = text_at(21, 22, 19);
    credit_attr = attribute_at(24, 20);
    rights_attr = attribute_at(21, 22);
    start = text_at(34, 14, 5);
    exit = text_at(34, 16, 5);
    start_attr[0] = attribute_at(34, 14);
    exit_attr[0] = attribute_at(34, 16);
  });
  driver.move(4, 0, 500);  // far below: y stops at 79
  driver.at(8, [&] {
    start_attr[1] = attribute_at(34, 14);
    exit_attr[1] = attribute_at(34, 16);
    EXPECT_EQ(MouseState.y, 79);
  });
  driver.key(10, ESC);
  run();
  EXPECT_TRUE(logo_ok);
  EXPECT_TRUE(palette_ok);
  // The texts are centred on column 40, two columns a character, in the font's upper case.
  EXPECT_EQ(credit.size(), 16u);
  EXPECT_EQ(credit.find('?'), std::string::npos);
  EXPECT_NE(credit[0], ' ');
  EXPECT_NE(credit[15], ' ');
  EXPECT_EQ(rights.size(), 19u);
  EXPECT_EQ(rights.find('?'), std::string::npos);
  EXPECT_NE(rights[0], ' ');
  EXPECT_NE(rights[18], ' ');
  for (char c : credit + rights) {
    EXPECT_TRUE(c >= 0x20 && c <= 0x5F) << c;
  }
  EXPECT_EQ(credit_attr, ATTR_WHITE);
  EXPECT_EQ(rights_attr, ATTR_WHITE);
  EXPECT_EQ(start, "START");
  EXPECT_EQ(exit, "EXIT ");
  EXPECT_EQ(start_attr[0], ATTR_RED);
  EXPECT_EQ(exit_attr[0], ATTR_WHITE);
  EXPECT_EQ(start_attr[1], ATTR_WHITE);
  EXPECT_EQ(exit_attr[1], ATTR_RED);
}

TEST_F(TitleScreenTest, LeavesTextGraphicsAndPaletteClear) {
  driver.press(5, true);
  run();
  int lit = 0;
  for (int plane = 0; plane < 4; ++plane) {
    for (int offset = 0; offset < 16000; ++offset) {
      lit += pc98().graphics.planes[0][plane][offset] != 0;
    }
  }
  EXPECT_EQ(lit, 0);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(pc98().palette.green[i] + pc98().palette.red[i] + pc98().palette.blue[i], 0);
  }
  EXPECT_EQ(text_at(34, 14, 5).find("START"), std::string::npos);
}

TEST_F(TitleScreenTest, BlinkShowsStartInBlackThenRed) {
  int black = 0, red = 0;
  driver.press(5, true);
  for (uint64_t t = 6; t < 5 + 40; ++t) {
    driver.at(t, [&] {
      const uint8_t attr = attribute_at(34, 14);
      black += attr == ATTR_BLACK;
      red += attr == ATTR_RED;
    });
  }
  run();
  EXPECT_EQ(result, 0);
  EXPECT_GE(black, 15);
  EXPECT_GE(red, 15);
}

TEST_F(TitleScreenTest, ButtonHeldAtOpeningWaitsForItsRelease) {
  // Held down from before the screen opened: it does not confirm START.
  driver.at(10, [] { mouse_button(true, false); });
  driver.move(14, 0, 60);
  driver.press(20, true);
  run("", true);
  EXPECT_EQ(result, 1);
}

TEST_F(TitleScreenTest, KeysTypedBeforeOpeningAreDiscarded) {
  driver.press(10, true);
  run("\x1b\x1b");
  EXPECT_EQ(result, 0);
}

TEST_F(TitleScreenTest, OtherKeysChangeNothing) {
  driver.key(4, 'A');
  driver.key(6, ' ');
  driver.press(10, true);
  run();
  EXPECT_EQ(result, 0);
}

TEST_F(TitleScreenTest, PressBeforeTheFirstPassGivesMinusOne) {
  status = run_screen(driver, [&] {
    install_early_press([] { return MouseState.y_max == 79; });
    result = run_title_screen();
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(early_press().done);
}

}  // namespace
