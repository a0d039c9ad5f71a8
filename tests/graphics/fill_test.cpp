// The GRCG fills: spans, bands, polygons, patterns and the pixel test, checked pixel by pixel
// over the whole 400-line page.
#include "graphics/fill.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "graphics/display.h"
#include "graphics/page_view.h"
#include "support/game_fixture.h"

namespace {

// Checks fills by comparing page 0, pixel by pixel, with a list of expected horizontal spans. The
// expected side is worked out separately from the fill code: simple shapes are listed by hand or
// through rows, while slanted outlines go through between, which asks chain_x and edge_x where
// each side lies on a line. page_holds then turns the spans into a bitmap and compares colours
// across the page. Since that comparison covers everything on the page, a loop that uses it after
// each case resets the machine first, or pixels of the previous case would count as wrong.
struct Span {
  int y, x0, x1;
};

// Every pixel of page 0 is `colour` inside the spans and `background` elsewhere.
::testing::AssertionResult page_holds(const std::vector<Span>& spans, int colour,
                                      int background = 0) {
  // The spans index this bitmap directly, so they must already be clipped to 640 by 400.
  // Overlapping spans do no harm, as a pixel is simply marked twice.
  std::vector<std::vector<bool>> inside(400, std::vector<bool>(640, false));
  for (const Span& s : spans) {
    for (int x = s.x0; x <= s.x1; ++x) inside[s.y][x] = true;
  }
  int wrong = 0;
  std::string first;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int want = inside[y][x] ? colour : background;
      const int got = page_colour(0, x, y);
      // The count goes up only on a mismatch, because the right side of && is skipped otherwise.
      // The old value is 0 just once, so the text describes the first wrong pixel in reading
      // order.
      if (got != want && wrong++ == 0) {
        first = std::string("(") + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                std::to_string(got) + ", expected " + std::to_string(want);
      }
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels wrong; first " << first;
}

// Both ends are inclusive in both directions: rows(5, 8, 10, 40) gives four spans of 31 pixels
// each.
std::vector<Span> rows(int y0, int y1, int x0, int x1) {
  std::vector<Span> spans;
  for (int y = y0; y <= y1; ++y) spans.push_back({y, x0, x1});
  return spans;
}

// Along an edge from (xs, ys) to (xe, ye) the side's x on line ys + k is xs + dx k / dy rounded
// to the nearest pixel, an exact half toward xs.
int edge_x(Point s, Point e, int y) {
  const int dx = e.x - s.x;
  const int dy = e.y - s.y;
  const int num = dx * (y - s.y);
  const int magnitude = std::abs(num);
  int whole = magnitude / dy;
  if (2 * (magnitude % dy) > dy) ++whole;
  return s.x + (num < 0 ? -whole : whole);
}

// The chain must run strictly down the screen and y must not lie above its first point. A line
// through a shared vertex is taken from the edge that ends there, which gives the vertex's own x.
// The last return serves a chain of one point.
int chain_x(const std::vector<Point>& chain, int y) {
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    if (y <= chain[i + 1].y) return edge_x(chain[i], chain[i + 1], y);
  }
  return chain.back().x;
}

// The spans of a polygon whose left and right sides run down the two chains, clipped to the
// page.
std::vector<Span> between(const std::vector<Point>& left, const std::vector<Point>& right) {
  std::vector<Span> spans;
  // Both chains must share their top and bottom lines, since only the left one sets the range.
  // Clipping y here leaves the edges whole: the pentagon's first drawn line, 0, is ten lines below
  // its top vertex, so its left side is at 200 - 17 = 183 and its right side at 200 + 47 = 247.
  for (int y = std::max<int>(left.front().y, 0); y <= std::min<int>(left.back().y, 399); ++y) {
    const int x0 = std::max(chain_x(left, y), 0);
    const int x1 = std::min(chain_x(right, y), 639);
    // A line wholly beside the page ends up with its clamped ends out of order and adds no span.
    if (x0 <= x1) spans.push_back({y, x0, x1});
  }
  return spans;
}

class FillTest : public GameTest {};

TEST_F(FillTest, MaskTablesSetThePixelsTheyName) {
  for (int n = 0; n < 16; ++n) {
    for (int pixel = 0; pixel < 16; ++pixel) {
      // Pixel p of a word: bit 7 - p of the low byte for p < 8, bit 15 - p of the high byte.
      const uint16_t bit = pixel < 8 ? 0x80 >> pixel : 0x8000 >> (pixel - 8);
      // LeftMask[n] keeps pixel n and those to its right, RightMask[n] pixel n and those to its
      // left. A span inside one word is therefore the AND of the two: LeftMask[3] & RightMask[12]
      // leaves pixels 3 to 12.
      EXPECT_EQ((LeftMask[n] & bit) != 0, pixel >= n) << "LeftMask " << n << " pixel " << pixel;
      EXPECT_EQ((RightMask[n] & bit) != 0, pixel <= n) << "RightMask " << n << " pixel " << pixel;
    }
  }
  for (int n = 0; n < 8; ++n) EXPECT_EQ(PixelBit[n], 0x80 >> n);
}

struct PolygonCase {
  const char* name;
  std::vector<Point> vertices;
  std::vector<Span> expected;
};

std::vector<PolygonCase> polygon_cases() {
  const std::vector<Span> rectangle = rows(5, 8, 10, 40);
  std::vector<Span> triangle;
  for (int k = 0; k <= 10; ++k) triangle.push_back({k, 20 - 2 * k, 20 + 2 * k});
  // Vertices go down the left side and back up the right. The same rectangle is listed from each
  // of its corners, so the result cannot depend on which vertex comes first.
  return {
      {"rectangle from top-left", {{10, 5}, {10, 8}, {40, 8}, {40, 5}}, rectangle},
      {"rectangle from bottom-left", {{10, 8}, {40, 8}, {40, 5}, {10, 5}}, rectangle},
      {"rectangle from bottom-right", {{40, 8}, {40, 5}, {10, 5}, {10, 8}}, rectangle},
      {"rectangle from top-right", {{40, 5}, {10, 5}, {10, 8}, {40, 8}}, rectangle},
      {"triangle", {{20, 0}, {0, 10}, {40, 10}}, triangle},
      {"triangle from its bottom", {{0, 10}, {40, 10}, {20, 0}}, triangle},
      {"thin triangle", {{0, 0}, {0, 3}, {1, 3}}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {3, 0, 1}}},
      {"one vertex", {{100, 50}}, {{50, 100, 100}}},
      {"quadrilateral",
       {{50, 10}, {30, 40}, {90, 45}, {100, 12}},
       between({{50, 10}, {30, 40}, {90, 45}}, {{50, 10}, {100, 12}, {90, 45}})},
      {"pentagon over the top edge",
       {{200, -10}, {150, 20}, {180, 60}, {260, 50}, {270, 5}},
       between({{200, -10}, {150, 20}, {180, 60}}, {{200, -10}, {270, 5}, {260, 50}, {180, 60}})},
      {"clipped at the top", {{10, -5}, {10, 3}, {40, 3}, {40, -5}}, rows(0, 3, 10, 40)},
      {"clipped at the bottom", {{10, 395}, {10, 420}, {40, 420}, {40, 395}},
       rows(395, 399, 10, 40)},
      {"clipped left and right", {{-20, 30}, {-20, 33}, {700, 33}, {700, 30}},
       rows(30, 33, 0, 639)},
      {"clipped at the left", {{-20, 30}, {-20, 33}, {5, 33}, {5, 30}}, rows(30, 33, 0, 5)},
      {"clipped at the right", {{630, 30}, {630, 33}, {700, 33}, {700, 30}},
       rows(30, 33, 630, 639)},
      {"wholly left of the page", {{-50, 30}, {-50, 33}, {-1, 33}, {-1, 30}}, {}},
      {"wholly right of the page", {{640, 30}, {640, 33}, {700, 33}, {700, 30}}, {}},
      {"wholly above the page", {{10, -9}, {10, -1}, {40, -1}, {40, -9}}, {}},
      {"wholly below the page", {{10, 400}, {10, 410}, {40, 410}, {40, 400}}, {}},
  };
}

TEST_F(FillTest, PolygonsFillExactlyTheirPixels) {
  for (const PolygonCase& c : polygon_cases()) {
    machine_reset(quiet_config());
    fill_polygon(static_cast<int16_t>(c.vertices.size()), c.vertices.data(), 11, 0xFF);
    EXPECT_TRUE(page_holds(c.expected, 11)) << c.name;
    EXPECT_EQ(pc98().grcg.mode, 0) << c.name;
  }
}

// Out of the outline's contract: nothing is drawn, and nothing outside the page is touched.
TEST_F(FillTest, PolygonsOutsideTheContractDrawNothing) {
  // Listed this way round, the side walked as the left one is at x 40 and the right one at x 10,
  // so the ends are out of order on every line.
  const std::vector<Point> clockwise = {{10, 5}, {40, 5}, {40, 8}, {10, 8}};
  fill_polygon(4, clockwise.data(), 11, 0xFF);
  // The array is a real one, so only the count says that there is nothing to draw.
  fill_polygon(0, clockwise.data(), 11, 0xFF);
  EXPECT_TRUE(page_holds({}, 11));
  EXPECT_EQ(pc98().grcg.mode, 0);
}

TEST_F(FillTest, PolygonOffThePageLeavesTheGrcgUntouched) {
  const std::vector<std::vector<Point>> off_page = {
      {{10, -9}, {10, -1}, {40, -1}, {40, -9}},
      {{10, 400}, {10, 410}, {40, 410}, {40, 400}},
  };
  for (const auto& vertices : off_page) {
    // The GRCG is given a recognisable state by hand: a mode, then two tile writes. Any setup by
    // the fill would disturb the mode, the tiles or the position of the next tile, so the checks
    // show that an outline above or below the page returns before touching the ports.
    outp(0x7C, 0x8A);
    outp(0x7E, 1);
    outp(0x7E, 2);
    fill_polygon(4, vertices.data(), 11, 0xFF);
    EXPECT_EQ(pc98().grcg.mode, 0x8A);
    EXPECT_EQ(pc98().grcg.tiles[1], 2);
    EXPECT_EQ(pc98().grcg.next_tile, 2);
  }
}

TEST_F(FillTest, SpansPaintTheirPixelsAcrossWordBoundaries) {
  struct Case {
    int16_t x0, x1;
    std::vector<Span> expected;
  };
  // The ends are chosen around 16-pixel words: 15 to 16 puts one pixel in each of two words, 16 to
  // 31 is exactly one word, 17 to 30 stays inside one, and 8 to 40 has a whole word between two
  // partial ones.
  const Case cases[] = {
      {5, 5, {{7, 5, 5}}},          {15, 16, {{7, 15, 16}}},     {3, 12, {{7, 3, 12}}},
      {16, 31, {{7, 16, 31}}},      {17, 30, {{7, 17, 30}}},     {8, 40, {{7, 8, 40}}},
      {0, 639, {{7, 0, 639}}},      {630, 639, {{7, 630, 639}}}, {0, 0, {{7, 0, 0}}},
      {639, 639, {{7, 639, 639}}},
      // Outside the span's contract: ends out of order or off the page draw nothing, the
      // rest is clipped.
      {20, 10, {}},                 {-10, -1, {}},               {640, 700, {}},
      {-5, 3, {{7, 0, 3}}},         {636, 700, {{7, 636, 639}}},
  };
  for (const Case& c : cases) {
    machine_reset(quiet_config());
    fill_span(PixelX{c.x0}, Line{7}, PixelX{c.x1}, 9, 0xFF);
    EXPECT_TRUE(page_holds(c.expected, 9)) << c.x0 << ".." << c.x1;
  }
  for (int16_t y : {-1, 400}) {
    machine_reset(quiet_config());
    fill_span(PixelX{0}, Line{y}, PixelX{639}, 9, 0xFF);
    EXPECT_TRUE(page_holds({}, 9)) << "line " << y;
  }
}

TEST_F(FillTest, BandsPaintWholeLines) {
  struct Case {
    int16_t y, count;
    std::vector<Span> expected;
  };
  const Case cases[] = {
      {0, 106, rows(0, 105, 0, 639)},
      {199, 1, rows(199, 199, 0, 639)},
      {0, 400, rows(0, 399, 0, 639)},
      // Outside the band's contract: lines off the page are left out.
      {390, 20, rows(390, 399, 0, 639)},
      {-3, 5, rows(0, 1, 0, 639)},
      {10, 0, {}},
      {400, 3, {}},
  };
  for (const Case& c : cases) {
    machine_reset(quiet_config());
    fill_band(Line{c.y}, c.count, 5, 0xFF);
    EXPECT_TRUE(page_holds(c.expected, 5)) << c.y << " + " << c.count;
  }
}

// A pattern bit of 0 gives colour 0, also over a picture: the tile of every plane is written.
TEST_F(FillTest, PatternsRepeatEveryEightPixels) {
  const Point square[] = {{0, 20}, {0, 27}, {31, 27}, {31, 20}};
  struct Case {
    const char* name;
    std::function<void(int16_t, uint8_t)> fill;
  };
  const Case fills[] = {
      {"span", [](int16_t c, uint8_t p) { fill_span(PixelX{0}, Line{20}, PixelX{31}, c, p); }},
      {"band", [](int16_t c, uint8_t p) { fill_band(Line{20}, 1, c, p); }},
      {"polygon", [&](int16_t c, uint8_t p) { fill_polygon(4, square, c, p); }},
  };
  struct Pattern {
    int16_t colour;
    uint8_t pattern;
  };
  for (const Case& f : fills) {
    for (Pattern p : {Pattern{5, 0xAA}, Pattern{10, 0x0F}, Pattern{15, 0x81}}) {
      machine_reset(quiet_config());
      // Colour 6 underneath makes leftovers visible. Colour 5 has to clear plane 1 and colour 10
      // plane 2 even where the pattern bit is 1, and a 0 bit has to clear whatever was there.
      fill_band(Line{20}, 1, 6, 0xFF);
      f.fill(p.colour, p.pattern);
      for (int x = 0; x < 32; ++x) {
        // The highest bit is the leftmost pixel: 0x0F gives four pixels of colour 0, then four of
        // the fill colour.
        const int want = (p.pattern >> (7 - x % 8)) & 1 ? p.colour : 0;
        EXPECT_EQ(page_colour(0, x, 20), want) << f.name << " pattern " << int{p.pattern} << " x "
                                               << x;
      }
    }
  }
}

TEST_F(FillTest, PixelTestComparesAllFourPlanes) {
  fill_span(PixelX{10}, Line{5}, PixelX{10}, 7, 0xFF);
  fill_span(PixelX{20}, Line{399}, PixelX{20}, 15, 0xFF);
  struct Case {
    int16_t x, y, colour;
    uint8_t expected;
  };
  // A match returns the pixel's bit within its byte, not 1: x 10 is pixel 2 of its byte, hence
  // 0x80 >> 2 = 0x20. Colours 6 and 15 each differ from 7 in a single plane, so leaving one plane
  // out of the comparison would show.
  const Case cases[] = {
      {10, 5, 7, 0x20}, {10, 5, 6, 0},    {10, 5, 15, 0},    {11, 5, 0, 0x10},
      {8, 5, 0, 0x80},  {10, 5, 0, 0},    {9, 5, 7, 0},      {10, 6, 7, 0},
      {20, 399, 15, 0x08}, {20, 399, 7, 0}, {639, 199, 0, 0x01},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pixel_is(PixelX{c.x}, Line{c.y}, c.colour), c.expected)
        << c.x << "," << c.y << " colour " << c.colour;
    EXPECT_EQ(pc98().grcg.mode, 0);
  }
  EXPECT_EQ(page_colour(0, 10, 5), 7);  // the compare reads changed nothing
}

// Fills reach the drawing page only.
TEST_F(FillTest, FillsGoToTheDrawingPage) {
  draw_to_page(1);
  fill_band(Line{0}, 400, 3, 0xFF);
  EXPECT_TRUE(page_holds({}, 3));
  EXPECT_EQ(page_colour(1, 0, 0), 3);
  EXPECT_EQ(page_colour(1, 639, 399), 3);
  // Page 0 is still black here, so a match for colour 3 shows that the pixel test reads the
  // drawing page too.
  EXPECT_NE(pixel_is(PixelX{0}, Line{0}, 3), 0);
}

}  // namespace
