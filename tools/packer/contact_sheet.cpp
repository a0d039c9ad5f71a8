/*
 * Draws the characters of a BFNT image as a grid in one Picture, each cell a label above a framed,
 * enlarged copy. contact_sheet first settles the options, where zero or empty selects a default,
 * then the range of characters, then one cell size for the whole sheet, and only then paints. It
 * looks up the palettes "title" and "race1" by name and uses the results directly, so both names
 * must stay defined.
 */
#include "packer/contact_sheet.h"

#include <algorithm>
#include <string>

#include "packer/palettes.h"

namespace packer {
namespace {

constexpr Rgb Backing{64, 64, 64};
constexpr Rgb Frame{24, 24, 24};
constexpr Rgb LabelInk{232, 232, 232};
constexpr int MARGIN = 12;
constexpr int GAP = 10;
constexpr int LABEL_SCALE = 2;
constexpr int LABEL_HEIGHT = 5 * LABEL_SCALE + 4;

// Digits and A..F of 3 x 5 dots for the labels, one row a string.
constexpr const char* LabelGlyphs[16][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"},
    {"###", "..#", "###", "#..", "###"}, {"###", "..#", ".##", "..#", "###"},
    {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", ".#.", ".#.", ".#."},
    {"###", "#.#", "###", "#.#", "###"}, {"###", "#.#", "###", "..#", "###"},
    {".#.", "#.#", "###", "#.#", "#.#"}, {"##.", "#.#", "##.", "#.#", "##."},
    {".##", "#..", "#..", "#..", ".##"}, {"##.", "#.#", "#.#", "#.#", "##."},
    {"###", "#..", "##.", "#..", "###"}, {"###", "#..", "##.", "#..", "#.."},
};

// "65 41": the code in decimal, then in hexadecimal.
std::string label_of(int code) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string hex;
  // Shows the code as a 16-bit word, so -1 becomes FFFF; the mask also keeps the value
  // non-negative, so the shifts end at 0.
  int v = code & 0xFFFF;
  // Runs at least once, so code 0 still yields a digit, which the padding below turns into "00".
  do {
    hex.insert(hex.begin(), Hex[v & 15]);
    v >>= 4;
  } while (v);
  if (hex.size() < 2) hex.insert(hex.begin(), '0');
  return std::to_string(code) + " " + hex;
}

// Each character takes 3 dots and a blank one, less the blank after the last: "65 41" is 5 * 8 - 2
// = 38 pixels.
int label_width(const std::string& text) {
  return static_cast<int>(text.size()) * 4 * LABEL_SCALE - LABEL_SCALE;
}

void draw_label(Picture& picture, int x, int y, const std::string& text) {
  for (char c : text) {
    // Characters without a glyph give -1: nothing is drawn but x still advances, which makes the
    // blank between the two numbers.
    const int g = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (g >= 0)
      for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
          if (LabelGlyphs[g][row][col] == '#')
            picture.fill(x + col * LABEL_SCALE, y + row * LABEL_SCALE, LABEL_SCALE, LABEL_SCALE,
                         LabelInk);
    x += 4 * LABEL_SCALE;
  }
}

Rgb screen_colour(const Colour& c) {
  return {screen_level(c.red), screen_level(c.green), screen_level(c.blue)};
}

}  // namespace

Picture contact_sheet(const BfntImage& image, const SheetOptions& options) {
  const bool glyphs = image.depth == 0;
  const int scale = options.scale > 0 ? options.scale : glyphs ? 3 : 2;
  const int columns = options.columns > 0 ? options.columns : glyphs ? 16 : 4;
  const int aspect = options.aspect > 0 ? options.aspect : glyphs ? 1 : 2;
  std::vector<Colour> palette = options.palette;
  // The caller's palette wins over the file's own, and the title palette is the last resort.
  if (palette.empty() && image.palette) palette = *image.palette;
  if (palette.empty()) palette = *named_palette("title");
  const std::vector<Colour> race = *named_palette("race1");
  const Rgb stamp = screen_colour(race[2]);
  const Rgb snow = screen_colour(race[7]);

  int begin = 0, count = static_cast<int>(image.characters.size());
  // The default range 0..-1 fails this test and shows everything. With 96 characters from code 32,
  // asking for 65..90 gives begin 33 and count 59 - 33 = 26. A range wholly outside the image
  // clamps to a count of 0.
  if (options.show_first <= options.show_last) {
    begin = std::clamp(options.show_first - image.first, 0, count);
    count = std::clamp(options.show_last - image.first + 1, begin, count) - begin;
  }
  // Without this return, rows would be 0 and the height below would lose a gap.
  if (count == 0) return Picture(2 * MARGIN, 2 * MARGIN, Backing);
  const int art_w = image.width * scale;
  const int art_h = image.height * scale * aspect;
  const int cell_w = std::max(art_w, label_width(label_of(image.last()))) + 2;
  const int cell_h = LABEL_HEIGHT + art_h + 2;
  // Rounds up, so 17 characters in 16 columns take 2 rows.
  const int rows = (count + columns - 1) / columns;
  Picture picture(2 * MARGIN + columns * cell_w + (columns - 1) * GAP,
                  2 * MARGIN + rows * cell_h + (rows - 1) * GAP, Backing);

  for (int n = 0; n < count; ++n) {
    const int k = begin + n;
    const int code = image.first + k;
    const int x0 = MARGIN + (n % columns) * (cell_w + GAP);
    const int y0 = MARGIN + (n / columns) * (cell_h + GAP);
    draw_label(picture, x0, y0, label_of(code));
    const int ax = x0 + 1, ay = y0 + LABEL_HEIGHT + 1;
    // Filled before the dots, which then cover all but a one-pixel border; that border is the 2
    // added to the cell's width and height.
    picture.fill(ax - 1, ay - 1, art_w + 2, art_h + 2, Frame);
    const bool stamped = code >= options.stamp_first && code <= options.stamp_last;
    const std::vector<uint8_t>& pixels = image.characters[static_cast<size_t>(k)];
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const uint8_t v = pixels[static_cast<size_t>(y * image.width + x)];
        Rgb colour;
        // Stamping overrides both other ways of colouring, whatever the depth. A value beyond the
        // end of a short palette gets a default Rgb instead of reading past it.
        if (stamped)
          colour = (v & 1) ? stamp : snow;
        else if (glyphs)
          colour = (v != 0) != options.reverse ? options.ink : options.paper;
        else
          colour = v < palette.size() ? screen_colour(palette[v]) : Rgb{};
        picture.fill(ax + x * scale, ay + y * scale * aspect, scale, scale * aspect, colour);
      }
  }
  return picture;
}

}  // namespace packer
