// The polygon fill's edge walk against the plain line-at-a-time walk it was written from (kept
// below as the reference): on many outlines, convex and not, listed either way round, with
// horizontal edges, single points and lines, partly or wholly off the page and far beyond it,
// both make the very same stores in the same order and leave the same planes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/display.h"
#include "graphics/fill.h"
#include "graphics/grcg.h"
#include "graphics/page_view.h"
#include "support/game_fixture.h"

namespace {

// ---- the reference: every line walked and tested one at a time ------------------------------

namespace reference {

void span_write(uint16_t line_offset, int16_t xl, int16_t xr) {
  const auto wl = static_cast<int16_t>(xl >> 4);
  const auto wr = static_cast<int16_t>(xr >> 4);
  const uint16_t first = static_cast<uint16_t>(line_offset + 2 * wl);
  if (wl == wr) {
    poke(PLANE_B, first, LeftMask[xl & 15] & RightMask[xr & 15]);
    return;
  }
  poke_span(PLANE_B, first, LeftMask[xl & 15], 0xFFFF, static_cast<uint16_t>(wr - wl - 1),
            RightMask[xr & 15]);
}

struct Walker {
  int16_t direction, vertex, x, y, line_offset, error, x_step, error_step, error_reload, x_carry,
      y_step, offset_step, end_x, end_y;
};

struct Outline {
  const Point* vertices;
  int16_t count, last_line;
};

int16_t sign(int16_t v) { return static_cast<int16_t>((v > 0) - (v < 0)); }

void enter_next_edge(Walker& w, const Outline& o) {
  w.vertex = static_cast<int16_t>(w.vertex + w.direction);
  if (w.vertex >= o.count) w.vertex = 0;
  if (w.vertex < 0) w.vertex = static_cast<int16_t>(o.count - 1);
  const Point end = o.vertices[w.vertex];
  const int16_t dx = static_cast<int16_t>(end.x - w.x / 16);
  const int16_t dy = static_cast<int16_t>(end.y - w.y);
  w.x_carry = static_cast<int16_t>(16 * sign(dx));
  w.y_step = sign(dy);
  w.offset_step = static_cast<int16_t>(80 * w.y_step);
  w.error_reload = dy;
  w.error = static_cast<int16_t>(dy >> 1);
  if (dy != 0) {
    const int16_t q = static_cast<int16_t>(dx / dy);
    w.x_step = static_cast<int16_t>(16 * q);
    const int16_t rest = static_cast<int16_t>(dx - q * dy);
    w.error_step = static_cast<int16_t>(rest < 0 ? -rest : rest);
  }
  w.end_x = static_cast<int16_t>(end.x * 16);
  w.end_y = end.y;
}

void step(Walker& w, const Outline& o) {
  w.x = static_cast<int16_t>(w.x + w.x_step);
  if (w.error < w.error_step) {
    w.error = static_cast<int16_t>(w.error - w.error_step + w.error_reload);
    w.x = static_cast<int16_t>(w.x + w.x_carry);
  } else {
    w.error = static_cast<int16_t>(w.error - w.error_step);
  }
  w.line_offset = static_cast<int16_t>(w.line_offset + w.offset_step);
  w.y = static_cast<int16_t>(w.y + w.y_step);
  if (w.y >= w.end_y && w.end_y != o.last_line) enter_next_edge(w, o);
}

void cross_horizontal(Walker& w, const Outline& o) {
  if (w.y_step != 0) return;
  w.x = w.end_x;
  if (w.end_y != o.last_line) enter_next_edge(w, o);
}

Walker start(int16_t direction, int16_t top, const Outline& o) {
  Walker w{};
  w.direction = direction;
  w.vertex = top;
  w.x = static_cast<int16_t>(o.vertices[top].x * 16);
  w.y = o.vertices[top].y;
  w.line_offset = static_cast<int16_t>(w.y * 80);
  enter_next_edge(w, o);
  return w;
}

void fill_polygon(int16_t n, const Point* vertices, int16_t colour, uint8_t pattern) {
  if (n < 1) return;
  int16_t top = 0, bottom = 0;
  for (int16_t i = 0; i < n; ++i) {
    if (vertices[i].y <= vertices[top].y) top = i;
    if (vertices[i].y >= vertices[bottom].y) bottom = i;
  }
  if (vertices[bottom].y < 0 || vertices[top].y > 399) return;
  const Outline o{vertices, n, vertices[bottom].y > 399 ? int16_t{399} : vertices[bottom].y};
  Walker l = start(1, top, o);
  Walker r = start(-1, top, o);
  GrcgMode grcg(GRCG_READ_MODIFY_WRITE, colour, pattern);
  for (;;) {
    cross_horizontal(l, o);
    cross_horizontal(r, o);
    const int16_t xl = static_cast<int16_t>(l.x >> 4);
    const int16_t xr = static_cast<int16_t>(r.x >> 4);
    if (l.y >= 0 && xl <= 639 && xr >= 0) {
      const int16_t from = xl < 0 ? int16_t{0} : xl;
      const int16_t to = xr > 639 ? int16_t{639} : xr;
      if (from <= to) span_write(static_cast<uint16_t>(l.line_offset), from, to);
    }
    if (l.y == o.last_line) break;
    step(l, o);
    step(r, o);
  }
}

}  // namespace reference

// ---- the outlines ---------------------------------------------------------------------------

uint32_t seed;
int random_in(int low, int high) {
  seed = seed * 1103515245u + 12345u;
  return low + static_cast<int>((seed >> 8) % static_cast<uint32_t>(high - low + 1));
}

// A kind of outline: how many vertices, where they may lie, and how they are listed.
struct Kind {
  const char* name;
  int min_vertices, max_vertices;
  int x_low, x_high, y_low, y_high;
  int snap;        // coordinates rounded to multiples of this (1 for none): shared ys, so
                   // horizontal edges and vertices level with each other
  bool convex;     // round a centre in angle order, counter-clockwise on the screen
  bool clockwise;  // the convex order reversed
};

const Kind Kinds[] = {
    {"convex_on_the_page", 3, 8, 0, 639, 0, 399, 1, true, false},
    {"convex_across_the_edges", 3, 8, -300, 940, -200, 600, 1, true, false},
    {"convex_snapped", 3, 6, -40, 680, -40, 440, 16, true, false},
    {"convex_tall_and_thin", 3, 5, 300, 340, -500, 900, 1, true, false},
    {"convex_far_beyond", 3, 6, -2000, 2000, -1500, 1500, 1, true, false},
    {"clockwise", 3, 8, -100, 740, -100, 500, 1, true, true},
    {"any_order_on_the_page", 3, 7, 0, 639, 0, 399, 1, false, false},
    {"any_order_snapped", 3, 7, -64, 704, -64, 464, 32, false, false},
    {"points_and_lines", 1, 2, -50, 690, -50, 450, 1, false, false},
};

std::vector<Point> outline(const Kind& kind) {
  const int n = random_in(kind.min_vertices, kind.max_vertices);
  std::vector<Point> points;
  auto snapped = [&](int v) { return kind.snap == 1 ? v : v / kind.snap * kind.snap; };
  if (!kind.convex) {
    for (int i = 0; i < n; ++i) {
      points.push_back({static_cast<int16_t>(snapped(random_in(kind.x_low, kind.x_high))),
                        static_cast<int16_t>(snapped(random_in(kind.y_low, kind.y_high)))});
    }
    return points;
  }
  // Vertices on an ellipse at rising angles: with y down the screen, angles rising from 0
  // through the lower half run counter-clockwise as the player sees them.
  const double cx = random_in(kind.x_low, kind.x_high);
  const double cy = random_in(kind.y_low, kind.y_high);
  const double rx = random_in(1, (kind.x_high - kind.x_low) / 2);
  const double ry = random_in(1, (kind.y_high - kind.y_low) / 2);
  double angle = random_in(0, 628) / 100.0;
  for (int i = 0; i < n; ++i) {
    angle -= (random_in(10, 100) / 100.0) * 6.2832 / n;
    points.push_back({static_cast<int16_t>(snapped(static_cast<int>(cx + rx * std::cos(angle)))),
                      static_cast<int16_t>(snapped(static_cast<int>(cy + ry * std::sin(angle))))});
  }
  if (kind.clockwise) return {points.rbegin(), points.rend()};
  return points;
}

// ---- the comparison -------------------------------------------------------------------------

struct Told {
  uint16_t segment, offset;
  uint32_t bytes;
  bool operator==(const Told&) const = default;
};
std::vector<Told> told;
void note(uint16_t segment, uint16_t offset, uint32_t bytes) {
  told.push_back(Told{segment, offset, bytes});
}

class EdgeWalk : public GameTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(EdgeWalk, StoresAsTheLineAtATimeWalk) {
  seed = static_cast<uint32_t>(std::hash<std::string>{}(GetParam().name));
  int drawn = 0;
  for (int polygon = 0; polygon < 300; ++polygon) {
    const std::vector<Point> points = outline(GetParam());
    const auto n = static_cast<int16_t>(points.size());
    const int colour = random_in(1, 15);
    paint_page(0, busy_byte);
    machine_set_memory_store_observer(note);
    told.clear();
    reference::fill_polygon(n, points.data(), static_cast<int16_t>(colour), SOLID);
    const std::vector<Told> by_reference = told;
    const auto planes = std::make_unique<GraphicsState>(pc98().graphics);
    // Unwatched, the stores take the stand-in's quick path; watched, each is told.
    machine_set_memory_store_observer(nullptr);
    paint_page(0, busy_byte);
    fill_polygon(n, points.data(), static_cast<int16_t>(colour), SOLID);
    const auto unwatched = std::make_unique<GraphicsState>(pc98().graphics);
    paint_page(0, busy_byte);
    machine_set_memory_store_observer(note);
    told.clear();
    fill_polygon(n, points.data(), static_cast<int16_t>(colour), SOLID);
    machine_set_memory_store_observer(nullptr);
    std::string listing;
    for (const Point& p : points)
      listing += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    ASSERT_EQ(told, by_reference) << "outline" << listing;
    ASSERT_EQ(std::memcmp(planes->planes, pc98().graphics.planes, sizeof planes->planes), 0)
        << "outline" << listing;
    ASSERT_EQ(std::memcmp(planes->planes, unwatched->planes, sizeof planes->planes), 0)
        << "outline" << listing;
    if (!told.empty()) ++drawn;
  }
  // The kind's outlines reach the page often enough to compare something.
  EXPECT_GT(drawn, 30);
}

INSTANTIATE_TEST_SUITE_P(Outlines, EdgeWalk, ::testing::ValuesIn(Kinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
