// The page's main(): the host's own command line (the page hands it over from its address,
// web/page.js), the game directory and the score directory of the page's file system, and
// the functions by which the page's script reaches the program.
//
// The page's files: the game's data files in /game, packed into the site at build time; the
// score files in /scores, which the page keeps in the browser's storage (web/storage.js).
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "flow/program.h"
#include "host/options/options.h"
#include "host/picture/screen_text.h"
#include "host/run/headless.h"
#include "host/run/host_command_line.h"
#include "host/run/session.h"
#include "host/script/script.h"
#include "host/web/watch_host.h"
#include "host/web/web_host.h"
#include "host/web/web_input.h"

// The page's watch view (web/watch.js) asks for the script, a recording, to be watched.
EM_JS(int, page_watching, (), { return Module.talmorixWatch ? 1 : 0; });

EM_JS(void, page_program_ended, (int status), { Module.talmorixPage.ended(status); });

namespace {

constexpr const char* GAME_DIRECTORY = "/game";
constexpr const char* SCORE_DIRECTORY = "/scores";

int run(int argc, char** argv) {
  // Written files go to the score directory whatever the game directory allows, as
  // TALMORIX_SCORES sends them on a desktop.
  setenv("TALMORIX_SCORES", SCORE_DIRECTORY, 1);
  HostOptions options;
  std::optional<Script> script;
  // The page keeps no settings file: its command line is the page's own.
  if (std::optional<int> status =
          read_command_line(argc, argv, default_options(GAME_DIRECTORY, host_local_date()), "",
                            options, script)) {
    return *status;
  }
  web_input().set_key_rate(options.key_rate);
  // MENDED M31: a run recorded on the page (every kept run) took the page's own game files
  // for a player's, no executable's directory holding them, and carried the font, the images
  // and every map inside it (about 280 KB for a race on the first course); they are named by
  // their digests, as a desktop recording names them.
  set_shipped_game_directory(GAME_DIRECTORY);
  if (page_watching() != 0 && script && !options.headless) {
    return run_watch(options, std::move(*script), talmorix_main);
  }
  if (!options.headless) return run_web(options, std::move(script), talmorix_main);
  int status = run_headless(options, std::move(script), talmorix_main);
  web_show_picture();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // This runtime starts a process with a umask of 0777, which would make every new score
  // file unreadable, to the game as well; 022 is what a desktop session has.
  umask(022);
  int status = 1;
  try {
    status = run(argc, argv);
  } catch (const std::exception& failure) {
    // The host's own failure (its memory ran out): said, and the page says the program ended.
    std::fprintf(stderr, "talmorix: %s\n", failure.what());
  }
  std::fflush(stdout);
  std::fflush(stderr);
  page_program_ended(status);
  return status;
}

// What the page's event handlers call (web/input.js). They only queue: the program takes
// the input in its next hook.
extern "C" {
EMSCRIPTEN_KEEPALIVE void web_mouse_move(int dx, int dy) { web_input().move(dx, dy); }
EMSCRIPTEN_KEEPALIVE void web_mouse_button(int left, int down) {
  web_input().button(left != 0, down != 0);
}
EMSCRIPTEN_KEEPALIVE void web_key(int what, int character) {
  web_input().key(static_cast<WebKey>(what), static_cast<uint8_t>(character));
}
// `device`: 0 the mouse, 1 the keys, 2 a pad, 3 a finger (adapters.h's Device).
EMSCRIPTEN_KEEPALIVE void web_device_button(int left, int down, int device) {
  web_input().button(left != 0, down != 0, static_cast<Device>(device & 3));
}
// `direction`: 0 left, 1 right, 2 up, 3 down (an arrow key).
EMSCRIPTEN_KEEPALIVE void web_hold(int direction, int held) {
  web_input().hold(static_cast<Direction>(direction & 3), held != 0);
}
// The first pad's left stick (-32767..32767 each way) and its buttons, a bit each: D-pad up,
// down, left, right, A, B, Start.
EMSCRIPTEN_KEEPALIVE void web_pad(int stick_x, int stick_y, int buttons) {
  PadState pad;
  pad.stick_x = stick_x;
  pad.stick_y = stick_y;
  pad.up = (buttons & 1) != 0;
  pad.down = (buttons & 2) != 0;
  pad.left = (buttons & 4) != 0;
  pad.right = (buttons & 8) != 0;
  pad.a = (buttons & 16) != 0;
  pad.b = (buttons & 32) != 0;
  pad.start = (buttons & 64) != 0;
  web_input().pad(pad);
}
EMSCRIPTEN_KEEPALIVE void web_let_go() { web_input().let_go(); }

// The watch view's controls: held or not, and the speed factor; one retrace through a pause.
EMSCRIPTEN_KEEPALIVE void web_watch_control(int paused, int speed) {
  watch_control(paused != 0, speed);
}
EMSCRIPTEN_KEEPALIVE void web_watch_step() { watch_step(); }

// The text screen for a person (or a test driver) to read, as a shot's NAME.txt has it.
EMSCRIPTEN_KEEPALIVE const char* web_screen_text() {
  static std::string text;
  text = screen_text();
  return text.c_str();
}
}
