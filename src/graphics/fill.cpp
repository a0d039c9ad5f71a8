// Fills through the GRCG in read-modify-write mode: each 1 bit of a word written at the
// B-plane window stores the tile bit of that pixel into all four planes, so one word store
// paints 16 pixels of every plane and the 0 bits of the mask leave their pixels alone.
#include "graphics/fill.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/display.h"
#include "graphics/grcg.h"
#include "platform/face/cpu.h"

// A plane word is little-endian: its low byte holds pixels 0..7 of the group (bit 7 = pixel 0),
// its high byte pixels 8..15.
constexpr uint16_t LeftMask[16] = {
    0xFFFF, 0xFF7F, 0xFF3F, 0xFF1F, 0xFF0F, 0xFF07, 0xFF03, 0xFF01,
    0xFF00, 0x7F00, 0x3F00, 0x1F00, 0x0F00, 0x0700, 0x0300, 0x0100,
};
constexpr uint16_t RightMask[16] = {
    0x0080, 0x00C0, 0x00E0, 0x00F0, 0x00F8, 0x00FC, 0x00FE, 0x00FF,
    0x80FF, 0xC0FF, 0xE0FF, 0xF0FF, 0xF8FF, 0xFCFF, 0xFEFF, 0xFFFF,
};
const uint8_t PixelBit[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

namespace {

constexpr int16_t LAST_PAGE_LINE = PAGE_LINES - 1;
constexpr uint16_t WORDS_PER_LINE = BYTES_PER_LINE / 2;

// Pixels xl..xr (0 <= xl <= xr <= 639) of the line at byte offset line_offset, with the
// charger already set up.
inline void span_write(uint16_t line_offset, int16_t xl, int16_t xr) {
  const int16_t wl = xl >> 4;
  const int16_t wr = xr >> 4;
  const uint16_t first = static_cast<uint16_t>(line_offset + 2 * wl);
  if (wl == wr) {
    poke(PLANE_B, first, LeftMask[xl & 15] & RightMask[xr & 15]);
    return;
  }
  poke_span(PLANE_B, first, LeftMask[xl & 15], 0xFFFF, static_cast<uint16_t>(wr - wl - 1),
            RightMask[xr & 15]);
}

// A polygon's spans, gathered and handed to the processor's string stores together: nothing
// else is stored nor any port reached between them, so that the machine sees the same stores
// in the same order as if each were made on its own line.
class SpanRuns {
 public:
  SpanRuns() = default;
  SpanRuns(const SpanRuns&) = delete;
  SpanRuns& operator=(const SpanRuns&) = delete;
  ~SpanRuns() { flush(); }

  // Pixels xl..xr (0 <= xl <= xr <= 639) of the line at byte offset line_offset.
  [[gnu::always_inline]] void add(uint16_t line_offset, int16_t xl, int16_t xr) {
    const auto wl = static_cast<int16_t>(xl >> 4);
    const auto wr = static_cast<int16_t>(xr >> 4);
    WordRun& run = runs_[count_];
    run.offset = static_cast<uint16_t>(line_offset + 2 * wl);
    run.words = static_cast<uint16_t>(wr - wl + 1);
    // A span within one word is that word alone, both masks in one.
    run.first = wl == wr ? LeftMask[xl & 15] & RightMask[xr & 15] : LeftMask[xl & 15];
    run.last = RightMask[xr & 15];
    if (++count_ == RUNS) flush();
  }

  void flush() {
    if (count_ == 0) return;
    poke_runs(PLANE_B, runs_, count_, 0xFFFF);
    count_ = 0;
  }

  // For a loop that writes the runs itself: the next free run and how many follow it, then
  // where the loop left off, the buffer stored if it is full.
  WordRun* next() { return runs_ + count_; }
  uint16_t room() const { return static_cast<uint16_t>(RUNS - count_); }
  void taken(const WordRun* end) {
    count_ = static_cast<uint16_t>(end - runs_);
    if (count_ == RUNS) flush();
  }

 private:
  static constexpr uint16_t RUNS = 128;
  WordRun runs_[RUNS];
  uint16_t count_ = 0;
};

// One side of a polygon, walked a line at a time with an integer error term: x carries the
// pixel scaled by 16, so that its high byte is the word index and bits 4..7 the pixel within
// the word.
struct EdgeWalker {
  int16_t direction;  // +1 forward through the vertex list (left side), -1 backward (right)
  int16_t vertex;     // the vertex that ends the current edge
  int16_t x;
  int16_t y;
  int16_t line_offset;
  int16_t error;
  int16_t x_step;
  int16_t error_step;
  int16_t error_reload;
  int16_t x_carry;
  int16_t y_step;  // 0 marks a horizontal edge
  int16_t offset_step;
  int16_t end_x;
  int16_t end_y;
};

// The outline being filled, which both sides walk, and its last line on the page.
struct Outline {
  const Point* vertices;
  int16_t count;
  int16_t last_line;
};

constexpr int16_t sign(int16_t v) { return static_cast<int16_t>((v > 0) - (v < 0)); }

// The only division of an edge is made here, once; stepping needs additions only.
void enter_next_edge(EdgeWalker& w, const Outline& outline) {
  w.vertex = static_cast<int16_t>(w.vertex + w.direction);
  if (w.vertex >= outline.count) w.vertex = 0;
  if (w.vertex < 0) w.vertex = static_cast<int16_t>(outline.count - 1);
  const Point end = outline.vertices[w.vertex];
  const int16_t dx = static_cast<int16_t>(end.x - w.x / 16);
  const int16_t dy = static_cast<int16_t>(end.y - w.y);
  w.x_carry = static_cast<int16_t>(16 * sign(dx));
  w.y_step = sign(dy);
  w.offset_step = static_cast<int16_t>(BYTES_PER_LINE * w.y_step);
  w.error_reload = dy;
  w.error = static_cast<int16_t>(dy >> 1);
  if (dy != 0) {
    // Most edges are steeper than 45 degrees: their quotient is 0 and the division is skipped.
    const int16_t q = std::abs(dx) < std::abs(dy) ? int16_t{0} : static_cast<int16_t>(dx / dy);
    w.x_step = static_cast<int16_t>(16 * q);
    const int16_t rest = static_cast<int16_t>(dx - q * dy);
    w.error_step = static_cast<int16_t>(rest < 0 ? -rest : rest);
  }
  // A horizontal edge keeps the steps of the edge before it.
  w.end_x = static_cast<int16_t>(end.x * 16);
  w.end_y = end.y;
}

void step_walker(EdgeWalker& w, const Outline& outline) {
  w.x = static_cast<int16_t>(w.x + w.x_step);
  if (w.error < w.error_step) {
    w.error = static_cast<int16_t>(w.error - w.error_step + w.error_reload);
    w.x = static_cast<int16_t>(w.x + w.x_carry);
  } else {
    w.error = static_cast<int16_t>(w.error - w.error_step);
  }
  w.line_offset = static_cast<int16_t>(w.line_offset + w.offset_step);
  w.y = static_cast<int16_t>(w.y + w.y_step);
  if (w.y >= w.end_y && w.end_y != outline.last_line) enter_next_edge(w, outline);
}

// A horizontal edge is crossed within the line: the side jumps to its far end.
void cross_horizontal_edge(EdgeWalker& w, const Outline& outline) {
  if (w.y_step != 0) return;
  w.x = w.end_x;
  if (w.end_y != outline.last_line) enter_next_edge(w, outline);
}

EdgeWalker start_walker(int16_t direction, int16_t top, const Outline& outline) {
  EdgeWalker w{};
  w.direction = direction;
  w.vertex = top;
  w.x = static_cast<int16_t>(outline.vertices[top].x * 16);
  w.y = outline.vertices[top].y;
  w.line_offset = static_cast<int16_t>(w.y * BYTES_PER_LINE);
  enter_next_edge(w, outline);
  return w;
}

// The line at `y` (byte offset `line_offset`) between the sides at x_left and x_right (pixels
// scaled by 16). Lines above the page are walked but not drawn; each drawn line is clipped to
// the page.
[[gnu::always_inline]] inline void draw_line(SpanRuns& spans, int16_t y, int16_t line_offset,
                                             int16_t x_left, int16_t x_right) {
  const int16_t xl = static_cast<int16_t>(x_left >> 4);
  const int16_t xr = static_cast<int16_t>(x_right >> 4);
  if (y >= 0 && xl <= LAST_PIXEL && xr >= 0) {
    const int16_t from = xl < 0 ? int16_t{0} : xl;
    const int16_t to = xr > LAST_PIXEL ? LAST_PIXEL : xr;
    // Sides that cross (an outline listed clockwise, or not convex) leave the line undrawn.
    if (from <= to) spans.add(static_cast<uint16_t>(line_offset), from, to);
  }
}

// How many lines, from the current one, both sides may be drawn and stepped down without
// either reaching the end of its edge or the left side the outline's last line: on those
// lines the walk needs no tests of its own. Sides that do not both run downwards get none.
int16_t plain_lines(const EdgeWalker& left, const EdgeWalker& right, const Outline& outline) {
  if (left.y_step != 1 || right.y_step != 1) return 0;
  int lines = outline.last_line - left.y;
  if (left.end_y != outline.last_line) lines = std::min(lines, left.end_y - left.y - 1);
  if (right.end_y != outline.last_line) lines = std::min(lines, right.end_y - right.y - 1);
  return static_cast<int16_t>(lines < 0 ? 0 : lines);
}

// LeftMask and RightMask side by side, so that a loop that reads both keeps one base for them.
struct EndMaskTables {
  uint16_t left[16];
  uint16_t right[16];
};
constexpr EndMaskTables EndMasks = [] {
  EndMaskTables tables{};
  for (int i = 0; i < 16; ++i) {
    tables.left[i] = LeftMask[i];
    tables.right[i] = RightMask[i];
  }
  return tables;
}();

// One side's error-term step of step_walker, the carry taken by a mask rather than a branch:
// an edge's carries come as irregularly as its slope makes them, which no predictor guesses.
struct SideSteps {
  int16_t step, error_step, reload, carry;
};

[[gnu::always_inline]] inline void step_side(int16_t& x, int16_t& error, const SideSteps& s) {
  x = static_cast<int16_t>(x + s.step);
  if (error < s.error_step) {
    error = static_cast<int16_t>(error - s.error_step + s.reload);
    x = static_cast<int16_t>(x + s.carry);
  } else {
    error = static_cast<int16_t>(error - s.error_step);
  }
}

// Those lines drawn and both sides stepped down, with the sides held in locals: the steps are
// step_walker's, without its end-of-edge test, which none of these lines meets. Lines above
// the page are only stepped. On the page, a line's run is written whether or not the sides
// leave anything between them, and kept only if they do: draw_line's tests in one comparison
// (a side off the page on the far side of the other leaves from > to), with no branch.
void walk_plain_lines(SpanRuns& spans, EdgeWalker& left, EdgeWalker& right, int16_t lines) {
  int16_t xl = left.x, error_l = left.error;
  int16_t xr = right.x, error_r = right.error;
  const SideSteps steps_l{left.x_step, left.error_step, left.error_reload, left.x_carry};
  const SideSteps steps_r{right.x_step, right.error_step, right.error_reload, right.x_carry};
  int16_t y = left.y;
  int16_t line_offset = left.line_offset;
  int16_t left_to_walk = lines;
  for (; left_to_walk > 0 && y < 0; --left_to_walk) {
    step_side(xl, error_l, steps_l);
    step_side(xr, error_r, steps_r);
    line_offset = static_cast<int16_t>(line_offset + BYTES_PER_LINE);
    ++y;
  }
  while (left_to_walk > 0) {
    const int16_t chunk = std::min<int16_t>(left_to_walk, static_cast<int16_t>(spans.room()));
    WordRun* run = spans.next();
    // The loop ends on the line offset, with no count of its own: fewer values than
    // registers, so that none goes to memory.
    int offset = line_offset;
    const int end = offset + chunk * BYTES_PER_LINE;
    for (; offset != end; offset += BYTES_PER_LINE) {
      const int from = std::max(xl >> 4, 0);
      const int to = std::min(xr >> 4, int{LAST_PIXEL});
      const int wl = from >> 4;
      const int wr = to >> 4;
      const uint16_t left_mask = EndMasks.left[from & 15];
      const uint16_t right_mask = EndMasks.right[to & 15];
      run->offset = static_cast<uint16_t>(offset + 2 * wl);
      run->words = static_cast<uint16_t>(wr - wl + 1);
      run->first = wl == wr ? static_cast<uint16_t>(left_mask & right_mask) : left_mask;
      run->last = right_mask;
      run += from <= to;
      step_side(xl, error_l, steps_l);
      step_side(xr, error_r, steps_r);
    }
    line_offset = static_cast<int16_t>(offset);
    spans.taken(run);
    y = static_cast<int16_t>(y + chunk);
    left_to_walk = static_cast<int16_t>(left_to_walk - chunk);
  }
  left.x = xl;
  left.error = error_l;
  left.y = y;
  left.line_offset = line_offset;
  right.x = xr;
  right.error = error_r;
  right.y = static_cast<int16_t>(right.y + lines);
  right.line_offset = static_cast<int16_t>(right.line_offset + lines * BYTES_PER_LINE);
}

}  // namespace

// A span with its ends out of order would give the run between its end words a negative
// count, a block store through the whole segment: it draws nothing, as does a span wholly off
// the page, and the rest is clipped to the page.
void fill_span(PixelX left, Line line, PixelX right, int16_t colour, uint8_t pattern) {
  const int16_t x0 = left.value;
  const int16_t y = line.value;
  const int16_t x1 = right.value;
  if (x0 > x1 || y < 0 || y > LAST_PAGE_LINE || x1 < 0 || x0 > LAST_PIXEL) return;
  GrcgMode grcg(GRCG_READ_MODIFY_WRITE, colour, pattern);
  span_write(static_cast<uint16_t>(y * BYTES_PER_LINE), x0 < 0 ? 0 : x0,
             x1 > LAST_PIXEL ? LAST_PIXEL : x1);
}

void fill_band(Line first, int16_t count, int16_t colour, uint8_t pattern) {
  int16_t y = first.value;
  // Lines off the page are left out; a count below 1 paints nothing.
  int end = y + count;  // one past the last line
  if (y < 0) y = 0;
  if (end > PAGE_LINES) end = PAGE_LINES;
  if (end <= y) return;
  GrcgMode grcg(GRCG_READ_MODIFY_WRITE, colour, pattern);
  // The lines follow each other in the plane, so the band is one run of whole words.
  poke_fill(PLANE_B, static_cast<uint16_t>(y * BYTES_PER_LINE), 0xFFFF,
            static_cast<uint16_t>((end - y) * WORDS_PER_LINE));
}

// A convex outline listed counter-clockwise on the screen: forward from the top vertex goes
// down the left side, backward down the right side.
void fill_polygon(int16_t n, const Point* vertices, int16_t colour, uint8_t pattern) {
  if (n < 1) return;
  int16_t top = 0;
  int16_t bottom = 0;
  for (int16_t i = 0; i < n; ++i) {
    if (vertices[i].y <= vertices[top].y) top = i;
    if (vertices[i].y >= vertices[bottom].y) bottom = i;
  }
  if (vertices[bottom].y < 0 || vertices[top].y > LAST_PAGE_LINE) return;
  const Outline outline{vertices, n,
                        vertices[bottom].y > LAST_PAGE_LINE ? LAST_PAGE_LINE : vertices[bottom].y};
  EdgeWalker left_walker = start_walker(1, top, outline);
  EdgeWalker right_walker = start_walker(-1, top, outline);

  GrcgMode grcg(GRCG_READ_MODIFY_WRITE, colour, pattern);
  // Stored before the charger is turned off again.
  SpanRuns spans;
  for (;;) {
    cross_horizontal_edge(left_walker, outline);
    cross_horizontal_edge(right_walker, outline);
    const int16_t plain = plain_lines(left_walker, right_walker, outline);
    if (plain > 0) walk_plain_lines(spans, left_walker, right_walker, plain);
    draw_line(spans, left_walker.y, left_walker.line_offset, left_walker.x, right_walker.x);
    if (left_walker.y == outline.last_line) break;
    step_walker(left_walker, outline);
    step_walker(right_walker, outline);
  }
}

// In tile-write mode a read compares: each bit of the byte read is 1 where all four planes of
// that pixel equal the tiles, that is where the pixel has exactly the colour.
uint8_t pixel_is(PixelX pixel, Line line, int16_t colour) {
  const int16_t x = pixel.value;
  const int16_t y = line.value;
  const uint16_t offset = static_cast<uint16_t>(y * BYTES_PER_LINE + (x >> 3));
  uint8_t same;
  {
    GrcgMode grcg(GRCG_TILE_WRITE, colour, SOLID);
    same = peekb(PLANE_B, offset);
  }
  return same & PixelBit[x & 7];
}
