// The window's pause and help: which events begin and end them, and that whatever ends them,
// its release, repeats and character included, stays with the window; the overlay they draw.
#ifdef TALMORIX_HAVE_SDL

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/picture/monitor.h"
#include "host/window/pause_overlay.h"
#include "host/window/window_pause.h"

namespace {

SDL_Event key(bool down, SDL_Keycode code, SDL_Scancode scancode, uint8_t repeat = 0) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.type = e.type;
  e.key.keysym.sym = code;
  e.key.keysym.scancode = scancode;
  e.key.repeat = repeat;
  return e;
}
// snprintf cuts the characters to SDL's fixed array and always ends them with a zero.
SDL_Event text(const char* characters) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", characters);
  return e;
}
SDL_Event button(bool down, uint8_t which) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = which;
  return e;
}
SDL_Event focus_lost() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  return e;
}
const SDL_Event F9 = key(true, SDLK_F9, SDL_SCANCODE_F9);
const SDL_Event F9_UP = key(false, SDLK_F9, SDL_SCANCODE_F9);
const SDL_Event F1 = key(true, SDLK_F1, SDL_SCANCODE_F1);
const SDL_Event ESC = key(true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
const SDL_Event ESC_UP = key(false, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
const SDL_Event A = key(true, SDLK_a, SDL_SCANCODE_A);
const SDL_Event A_UP = key(false, SDLK_a, SDL_SCANCODE_A);

// The result of handle says whose the event is: true passes it on to the game, false keeps it with
// the window. A focus loss is passed on both times here, whether or not it also starts the pause.
TEST(WindowPause, AFocusLossPausesOnlyOnceThePlayerHasGivenInput) {
  WindowPause pause;
  EXPECT_TRUE(pause.handle(focus_lost()));  // the game's input still lets go
  EXPECT_FALSE(pause.held()) << "no input yet: the window is merely in the background";
  EXPECT_TRUE(pause.handle(A));
  EXPECT_TRUE(pause.handle(A_UP));
  EXPECT_TRUE(pause.handle(focus_lost()));
  EXPECT_EQ(pause.shows(), PauseShows::paused);
}

// Each way of coming back: the event that ends the pause and all that follows of it are the
// window's; the next of the player's goes to the game.
TEST(WindowPause, WhatEndsThePauseNeverReachesTheGame) {
  struct Case {
    const char* name;
    // The first case is a whole keystroke as SDL reports it: press, repeat, typed character,
    // release.
    std::vector<SDL_Event> ending;  // all swallowed, the first ends the pause
  };
  const Case cases[] = {
      {"a key", {A, key(true, SDLK_a, SDL_SCANCODE_A, 1), text("a"), A_UP}},
      {"escape", {ESC, ESC_UP}},
      {"F9 again", {F9, F9_UP}},
      {"a click", {button(true, SDL_BUTTON_LEFT), button(false, SDL_BUTTON_LEFT)}},
  };
  for (const Case& c : cases) {
    WindowPause pause;
    EXPECT_FALSE(pause.handle(F9)) << c.name;
    EXPECT_FALSE(pause.handle(F9_UP)) << c.name;
    ASSERT_EQ(pause.shows(), PauseShows::paused) << c.name;
    // While paused the player's input stays with the window; a modifier alone is no return.
    EXPECT_FALSE(pause.handle(key(true, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT))) << c.name;
    EXPECT_FALSE(pause.handle(key(false, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT))) << c.name;
    // Only a release, with no press before it: it must not count as the click that ends the pause.
    EXPECT_FALSE(pause.handle(button(false, SDL_BUTTON_RIGHT))) << c.name;
    EXPECT_TRUE(pause.held()) << c.name;
    // The pause is over after the first of these, yet the rest must still be kept back. Otherwise
    // the game would see a repeat, a character or a release for a press it never got.
    for (const SDL_Event& event : c.ending) EXPECT_FALSE(pause.handle(event)) << c.name;
    EXPECT_FALSE(pause.held()) << c.name;
    // The same key again, now as a new press. For the first case this shows that the swallowing
    // ended with the key's release and does not cling to the key; the left button below shows the
    // same for the click.
    EXPECT_TRUE(pause.handle(A)) << c.name;
    EXPECT_TRUE(pause.handle(text("a"))) << c.name;
    EXPECT_TRUE(pause.handle(A_UP)) << c.name;
    EXPECT_TRUE(pause.handle(button(true, SDL_BUTTON_LEFT))) << c.name;
  }
}

TEST(WindowPause, F1OrEscapeClosesTheHelpAndNothingElseDoes) {
  // Each closing key gets a fresh WindowPause, so nothing swallowed in one round carries over to
  // the next.
  for (const SDL_Event& closing : {F1, ESC}) {
    WindowPause pause;
    EXPECT_FALSE(pause.handle(F1));
    EXPECT_EQ(pause.shows(), PauseShows::help);
    EXPECT_FALSE(pause.handle(A));
    EXPECT_FALSE(pause.handle(text("a")));
    EXPECT_FALSE(pause.handle(A_UP));
    EXPECT_FALSE(pause.handle(button(true, SDL_BUTTON_LEFT)));
    EXPECT_FALSE(pause.handle(button(false, SDL_BUTTON_LEFT)));
    // The result is left unchecked, as only the help staying up matters here: a focus loss must
    // not replace it with the plain pause.
    pause.handle(focus_lost());
    EXPECT_EQ(pause.shows(), PauseShows::help) << "read in peace";
    EXPECT_FALSE(pause.handle(closing));
    // The release is built from the closing key's own codes, so the one line serves both F1 and
    // Escape.
    EXPECT_FALSE(pause.handle(key(false, closing.key.keysym.sym, closing.key.keysym.scancode)));
    EXPECT_FALSE(pause.held());
    EXPECT_TRUE(pause.handle(ESC)) << "the next Escape is the game's";
  }
  // F1 during a pause switches to the help instead of ending the pause as the A key would.
  WindowPause paused;
  paused.handle(F9);
  paused.handle(F1);
  EXPECT_EQ(paused.shows(), PauseShows::help) << "the help from the pause";
}

TEST(WindowPause, TheHelpIsForTheDeviceLastUsed) {
  WindowPause pause;
  // The answer before any input has come.
  EXPECT_EQ(pause.device(), HelpDevice::mouse);
  pause.handle(key(true, SDLK_LEFT, SDL_SCANCODE_LEFT));
  EXPECT_EQ(pause.device(), HelpDevice::keys);
  SDL_Event pad{};
  pad.type = SDL_CONTROLLERBUTTONDOWN;
  pad.cbutton.button = SDL_CONTROLLER_BUTTON_A;
  pause.handle(pad);
  EXPECT_EQ(pause.device(), HelpDevice::pad);
  pause.handle(button(true, SDL_BUTTON_LEFT));
  EXPECT_EQ(pause.device(), HelpDevice::mouse);
}

// The texts are checked as lines, without drawing: width in characters, height in dots, and the
// phrases a player needs.
TEST(PauseOverlay, EachDevicesHelpSaysHowToWalkFreeAndFitsTheScreen) {
  for (HelpDevice device : {HelpDevice::mouse, HelpDevice::keys, HelpDevice::pad}) {
    const std::vector<std::string> lines = overlay_lines(PauseShows::help, device);
    std::string all;
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), static_cast<size_t>(OVERLAY_COLUMNS)) << line;
      all += line + "\n";
    }
    EXPECT_NE(all.find("walk free"), std::string::npos) << all;
    EXPECT_NE(all.find("F1 or Escape closes"), std::string::npos) << all;
    // Each line takes 16 dots, with 16 more to spare around the text: 20 lines would need 20 * 16
    // + 16 = 336.
    EXPECT_LE(lines.size() * 16 + 16, static_cast<size_t>(MONITOR_HEIGHT));
  }
  // The loop above would pass even if the device were ignored and one text served them all; this
  // would not.
  EXPECT_NE(overlay_lines(PauseShows::help, HelpDevice::keys),
            overlay_lines(PauseShows::help, HelpDevice::mouse));
}

// The picture stays, dimmed; the box of text sits in its middle and leaves the corners.
TEST(PauseOverlay, ThePictureIsDimmedAndTheTextDrawnInTheMiddle) {
  // One flat colour makes the dimming easy to check: each channel is halved, C0 to 60, 80 to 40
  // and 40 to 20, which gives 0x604020.
  std::vector<uint32_t> picture(MONITOR_PIXELS, 0xC08040), out(MONITOR_PIXELS);
  draw_overlay(picture.data(), out.data(), PauseShows::paused, HelpDevice::mouse);
  // The first and last dots are opposite corners of the screen, outside the box, so they show the
  // dimmed picture alone.
  EXPECT_EQ(out[0], 0x604020u);
  EXPECT_EQ(out[MONITOR_PIXELS - 1], 0x604020u);
  int text_dots = 0;
  for (int y = 150; y < 250; ++y) {
    // Counts pure white dots in a middle area of 320 by 100. The dimmed picture has no white of
    // its own, so each one counted was drawn by the overlay.
    for (int x = 160; x < 480; ++x) text_dots += out[y * MONITOR_WIDTH + x] == 0xFFFFFFu;
  }
  // A loose lower bound: it proves that words are there without tying the test to their exact
  // wording or letter shapes.
  EXPECT_GT(text_dots, 200) << "the pause's words are drawn";
}

}  // namespace

#endif  // TALMORIX_HAVE_SDL
