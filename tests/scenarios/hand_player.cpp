#include "scenarios/hand_player.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "flow/program.h"
#include "host/picture/screen_text.h"
#include "input/mouse.h"
#include "race/race_clock.h"
#include "support/graphics_pages.h"

namespace {

// The picture as the race draws it: snow in colour 7, the skier stamped in colour 2 over
// byte column 36..43 of lines 150..165, from the character images' poses 1..31 (plane 0 of
// 512 bytes each: 16 lines of 8 bytes), pose 16 straight down.
constexpr int SNOW = 7;
constexpr int SKIER_COLOUR = 2;
constexpr int SKIER_BYTE = 36, SKIER_LINE = 150, SKIER_LINES = 16, SKIER_BYTES = 8;
constexpr int POSE_BYTES = 512, STRAIGHT_POSE = 16, POSES = 31;
constexpr int MIDDLE_X = 320;
// What the player watches: the snow between the horizon's near side and the skier's head,
// where the next few frames' obstacles stand, across the skier's width and a margin.
constexpr int LOOK_TOP = 118, LOOK_BOTTOM = 149;
constexpr int PATH_HALF_WIDTH = 26;
// The lean it takes to get round, of 15: at 9 and more the pull downhill no longer outweighs
// the drag, and a skier who stopped would stand for good.
constexpr int TURN_STEP = 7;
constexpr int KEEP_SIDE = 60;
// A fence across the course (a line of the snow band with less than this many of its 640
// pixels snow) is seen from the horizon on, and the player heads for its opening early.
constexpr int FENCE_TOP = 107;
constexpr int FENCE_SNOW = 200;
constexpr int FENCE_AIM = 10;  // pixels off the opening's middle that count as on the way
constexpr int STUCK_FRAMES = 30,
              COMMIT_FRAMES = 90;  // pixels nearer the other side's gap must be to change sides

// The menus' units of the pointer (the title's items, the courses, the grid's cells).
constexpr int ITEM_UNITS = 40, COURSE_UNITS = 40, CELL_UNITS = 10;
constexpr uint64_t SETTLE = 12;  // retraces at rest before a press
constexpr uint64_t PRESS = 4;    // retraces a press is held

// The skier's lean (-15..15) that the figure on the shown page matches best: every dot of the
// pose in the skier's colour, as few others of it as can be.
int skier_step(int page) {
  if (character_images == nullptr) return 0;
  int best = 0, best_score = -1000000;
  for (int pose = 1; pose <= POSES; ++pose) {
    const uint8_t* mask = character_images + pose * POSE_BYTES;
    int score = 0;
    for (int line = 0; line < SKIER_LINES; ++line) {
      for (int x = 0; x < SKIER_BYTES * 8; ++x) {
        bool set = (mask[line * SKIER_BYTES + x / 8] & (0x80 >> (x % 8))) != 0;
        bool shown = page_colour(page, SKIER_BYTE * 8 + x, SKIER_LINE + line) == SKIER_COLOUR;
        if (set)
          score += shown ? 1 : -100;
        else if (shown)
          score -= 1;
      }
    }
    if (score > best_score) {
      best_score = score;
      best = pose - STRAIGHT_POSE;
    }
  }
  return best;
}

// Which way the player goes round what stands in the path ahead: 0 while the path is clear,
// else towards the nearer gap wide enough for the skier, keeping to the side taken unless
// the other is much nearer.
int way_round(int page, int last_way) {
  bool blocked[640] = {};
  for (int y = LOOK_TOP; y <= LOOK_BOTTOM; ++y) {
    for (int x = 0; x < 640; x += 2) {
      if (page_colour(page, x, y) != SNOW) blocked[x] = blocked[x + 1] = true;
    }
  }
  auto clear = [&](int middle) {
    if (middle - PATH_HALF_WIDTH < 0 || middle + PATH_HALF_WIDTH > 640) return false;
    for (int x = middle - PATH_HALF_WIDTH; x < middle + PATH_HALF_WIDTH; ++x) {
      if (blocked[x]) return false;
    }
    return true;
  };
  if (clear(MIDDLE_X)) return 0;
  int left = 10000, right = 10000;  // how far the nearest gap is on each side
  for (int d = 2; d < 640 && (left == 10000 || right == 10000); d += 2) {
    if (left == 10000 && clear(MIDDLE_X - d)) left = d;
    if (right == 10000 && clear(MIDDLE_X + d)) right = d;
  }
  if (left == 10000 && right == 10000) return last_way;
  if (last_way < 0 && left <= right + KEEP_SIDE) return -1;
  if (last_way > 0 && right <= left + KEEP_SIDE) return 1;
  return left <= right ? -1 : 1;
}

// Which way the opening of the nearest fence ahead lies: -1 left, 1 right, 0 straight on or no
// fence in sight. The opening is the widest run of snow along the fence's line.
int fence_way(int page) {
  for (int y = LOOK_BOTTOM; y >= FENCE_TOP; --y) {
    int snow = 0, best_from = 0, best_width = 0, run_from = 0;
    for (int x = 0; x <= 640; x += 2) {
      bool white = x < 640 && page_colour(page, x, y) == SNOW;
      if (white) {
        if (x == 0 || page_colour(page, x - 2, y) != SNOW) run_from = x;
        snow += 2;
      } else if (x > run_from && x - run_from > best_width && x > 0 &&
                 page_colour(page, x - 2, y) == SNOW) {
        best_width = x - run_from;
        best_from = run_from;
      }
    }
    if (snow >= FENCE_SNOW || best_width == 0) continue;
    int middle = best_from + best_width / 2;
    if (middle < MIDDLE_X - FENCE_AIM) return -1;
    if (middle > MIDDLE_X + FENCE_AIM) return 1;
    return 0;
  }
  return 0;
}

// The scene the player sees, the clock and the skier left out.
uint32_t scene_hash(int page) {
  const GraphicsState& g = pc98().graphics;
  uint32_t hash = 2166136261u;
  for (int plane = 0; plane < 4; ++plane) {
    for (int offset = 40 * 80; offset < SKIER_LINE * 80; ++offset) {
      hash = (hash ^ g.planes[page][plane][offset]) * 16777619u;
    }
  }
  return hash;
}

bool limits(int x_min, int x_max, int y_min, int y_max) {
  const MouseStateFields& m = MouseState;
  return m.x_min == x_min && m.x_max == x_max && m.y_min == y_min && m.y_max == y_max;
}

}  // namespace

std::string race_clock_text() {
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d.%02d", RaceClock.minutes, RaceClock.seconds,
                RaceClock.hundredths);
  return text;
}

// Each screen sets the mouse limits of its own as it opens; the ranking without a place
// keeps the race's, and says what it is on the text screen.
HandPlayer::Screen HandPlayer::screen_now() const {
  const MouseStateFields& m = MouseState;
  if (limits(0, 0, 0, 2 * ITEM_UNITS - 1)) return Screen::title;
  if (limits(0, 19 * CELL_UNITS - 1, 0, 4 * CELL_UNITS - 1)) return Screen::grid;
  if (m.x_min == 0 && m.y_max == 0 && m.x_max >= COURSE_UNITS - 1 &&
      (m.x_max + 1) % COURSE_UNITS == 0) {
    return Screen::selection;
  }
  if (limits(-40, 40, 0, 0)) {
    if (screen_ == Screen::selection || screen_ == Screen::race) {
      return screen_text().find("SCORE RANKING") != std::string::npos ? Screen::ranking
                                                                      : Screen::race;
    }
    return screen_ == Screen::grid ? Screen::ranking : screen_;
  }
  return screen_;
}

HandControls HandPlayer::press_after(uint64_t k, uint64_t wait) {
  HandControls c;
  if (k < settled_ + wait) return c;
  uint64_t into = (k - settled_ - wait) % (PRESS + 3 * SETTLE);
  // Pressed for PRESS retraces; a screen that did not answer gets another press later.
  c.primary = into < PRESS;
  if (into == 0) ++pressed_;
  return c;
}

HandControls HandPlayer::title(uint64_t k) {
  if (raced_) {
    HandControls c;
    c.esc = k >= opened_ + 60;  // back at the title: ESC ends the game
    return c;
  }
  // START is the upper item: up until the pointer is there.
  if (MouseState.y >= ITEM_UNITS) {
    HandControls c;
    c.up = true;
    settled_ = k;
    return c;
  }
  return press_after(k, 60);
}

HandControls HandPlayer::selection(uint64_t k) {
  HandControls c;
  int at = MouseState.x / COURSE_UNITS;
  if (at != course_) {
    c.right = at < course_;
    c.left = at > course_;
    settled_ = k;
    return c;
  }
  return press_after(k, SETTLE);
}

HandControls HandPlayer::race() {
  int page = pc98().graphics.display_page;
  int step = skier_step(page);
  // A skier that does not get on (the picture the same as two frames before: the pages take
  // turns) is caught where the way taken leads back into the obstacle: the player tries the
  // other way, and keeps to it for a while.
  uint32_t picture = scene_hash(page);
  stuck_ = picture == pictures_[1] ? stuck_ + 1 : 0;
  pictures_[1] = pictures_[0];
  pictures_[0] = picture;
  if (committed_ > 0) {
    --committed_;
  } else if (stuck_ >= STUCK_FRAMES) {
    way_ = way_ < 0 ? 1 : -1;
    committed_ = COMMIT_FRAMES;
    stuck_ = 0;
  } else {
    // Round what is near, keeping to the side of a fence's opening; with nothing near, on
    // towards the opening.
    int fence = fence_way(page);
    way_ = way_round(page, fence != 0 ? fence : way_);
    if (way_ == 0) way_ = fence;
  }
  int wanted = way_ * TURN_STEP;
  HandControls c;
  c.right = step < wanted;
  c.left = step > wanted;
  // Stopped dead in front of it, a turned skier walks while a button is held; while the
  // skier moves, the button does nothing.
  c.primary = way_ != 0;
  return c;
}

// The end cell is the grid's last, at the bottom right.
HandControls HandPlayer::grid() {
  HandControls c;
  c.right = MouseState.x < 18 * CELL_UNITS;
  c.down = MouseState.y < 3 * CELL_UNITS;
  return c;
}

HandControls HandPlayer::ranking(uint64_t k) { return press_after(k, 60); }

HandControls HandPlayer::look(uint64_t k) {
  Screen now = screen_now();
  if (now != screen_) {
    if (now == Screen::grid || (now == Screen::ranking && screen_ == Screen::race)) {
      finished_ = true;
      placed_ = now == Screen::grid;
      time_ = race_clock_text();
    }
    if (now == Screen::race) raced_ = true;
    if (now == Screen::selection && raced_) fault_ = "the race was left before its goal";
    screen_ = now;
    opened_ = settled_ = k;
    pressed_ = 0;
  }
  switch (screen_) {
    case Screen::title: return title(k);
    case Screen::selection: return selection(k);
    case Screen::race: return race();
    case Screen::grid: {
      HandControls c = grid();
      if (c.right || c.down) {
        settled_ = k;
        return c;
      }
      return press_after(k, SETTLE);
    }
    case Screen::ranking: return ranking(k);
    case Screen::start_up: break;
  }
  return {};
}
