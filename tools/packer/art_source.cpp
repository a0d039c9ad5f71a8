/*
 * Turns the text of an art source into an image and a list of faults. The text is cut into lines,
 * and a parser walks them with one index: simple directives are handled on the spot, while a glyph
 * or tiles directive hands the index to the block reader, which consumes the art rows and returns
 * where the next directive starts. The bfnt line has to come first, because it sets the sizes and
 * codes that later lines are checked against and creates the characters they fill. Faults are
 * recorded with their line numbers, and reading usually goes on, so one run can report several.
 */
#include "packer/art_source.h"

#include <charconv>
#include <set>
#include <sstream>

#include "packer/palettes.h"

namespace packer {
namespace {

// Drops a carriage return before a newline, which would otherwise count as a pixel and make every
// art row one too wide. Empty lines are kept, so an index plus one is the line's number in the
// source.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // A last line without a newline still counts, while text ending in a newline gets no extra empty
  // line.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The whole text has to be a number: "12a" fails because digits stop before the end, and so does a
// value too large for an int. "0x41" gives 65; a bare "0x" is read as decimal and fails.
bool parse_number(const std::string& text, int& value) {
  int base = 10;
  std::string digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits = digits.substr(2);
  }
  if (digits.empty()) return false;
  const char* end = digits.data() + digits.size();
  auto [ptr, ec] = std::from_chars(digits.data(), end, value, base);
  return ec == std::errc() && ptr == end;
}

// "16x16" -> 16, 16
bool parse_pair(const std::string& text, int& a, int& b) {
  const size_t x = text.find('x');
  return x != std::string::npos && parse_number(text.substr(0, x), a) &&
         parse_number(text.substr(x + 1), b);
}

// "0..255" -> 0, 255
bool parse_range(const std::string& text, int& a, int& b) {
  const size_t dots = text.find("..");
  return dots != std::string::npos && parse_number(text.substr(0, dots), a) &&
         parse_number(text.substr(dots + 2), b);
}

// Gives -1 for a character that is no pixel. Whether a value fits the depth is for the caller to
// check.
int pixel_value(char c) {
  if (c == '.') return 0;
  if (c == '#') return 1;
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Asked only where a directive may stand. Inside a block an empty line is an art row of the wrong
// width.
bool is_blank_or_comment(const std::string& line) {
  const size_t at = line.find_first_not_of(" \t");
  return at == std::string::npos || line[at] == ';';
}

// Holds the state of one parse. The result is moved out at the end, so an object serves for a
// single run.
class Parser {
 public:
  explicit Parser(const std::string& text) : lines_(split_lines(text)) {}

  ArtResult run() {
    size_t i = 0;
    while (i < lines_.size()) {
      const int number = static_cast<int>(i) + 1;
      // The index moves past the directive here, so it already points at the first art row when a
      // block is read.
      const std::string& line = lines_[i++];
      if (is_blank_or_comment(line)) continue;
      const std::vector<std::string> words = words_of(line);
      if (words[0] == "bfnt") {
        header(number, words);
      } else if (!have_header_) {
        // Without sizes no art can be measured, so reading stops. A refused bfnt line leaves
        // have_header_ false, so another directive after it ends here too.
        fault(number, "the source must begin with its \"bfnt\" line");
        return finish();
      } else if (words[0] == "palette") {
        palette(number, words);
      } else if (words[0] == "glyph") {
        int code = 0;
        if (words.size() < 2 || !parse_number(words[1], code)) {
          fault(number, "\"glyph\" takes a character code");
          continue;
        }
        i = block(i, number, code, 1, 1);
      } else if (words[0] == "tiles") {
        int code = 0, across = 0, down = 0;
        if (words.size() < 3 || !parse_number(words[1], code) ||
            !parse_pair(words[2], across, down) || across < 1 || down < 1) {
          fault(number, "\"tiles\" takes a first code and a layout such as 4x4");
          continue;
        }
        i = block(i, number, code, across, down);
      } else {
        fault(number, "unknown directive \"" + words[0] + "\"");
      }
    }
    if (!have_header_) fault(1, "no \"bfnt\" line");
    return finish();
  }

 private:
  void fault(int line, const std::string& message) { result_.faults.push_back({line, message}); }

  ArtResult finish() { return std::move(result_); }

  void header(int number, const std::vector<std::string>& words) {
    if (have_header_) {
      fault(number, "a second \"bfnt\" line");
      return;
    }
    BfntImage& image = result_.image;
    int last = -1;
    bool depth = false, size = false, codes = false;
    // Keyword and value come in pairs and in any order. Unknown keywords are passed over; a
    // missing or malformed one leaves its flag false and is caught below.
    for (size_t w = 1; w + 1 < words.size(); w += 2) {
      if (words[w] == "depth") depth = parse_number(words[w + 1], image.depth);
      if (words[w] == "size") size = parse_pair(words[w + 1], image.width, image.height);
      if (words[w] == "codes") codes = parse_range(words[w + 1], image.first, last);
    }
    if (!depth || !size || !codes || last < image.first) {
      fault(number, "expected \"bfnt depth D size WxH codes FIRST..LAST\"");
      return;
    }
    image.characters.assign(static_cast<size_t>(last - image.first + 1),
                            std::vector<uint8_t>(static_cast<size_t>(image.width) *
                                                 static_cast<size_t>(image.height), 0));
    const std::string unfit = bfnt_unfit(image);
    if (!unfit.empty()) {
      fault(number, unfit);
      image.characters.clear();
      return;
    }
    // Set only after every check has passed, so the other directives can rely on valid sizes and
    // codes.
    have_header_ = true;
  }

  void palette(int number, const std::vector<std::string>& words) {
    BfntImage& image = result_.image;
    const auto colours = words.size() == 2 ? named_palette(words[1]) : std::nullopt;
    if (!colours) {
      fault(number, "\"palette\" takes one of title, race1, race2, race3");
      return;
    }
    // One colour for each pixel value: depth 0 needs 2, depth 3 needs all 16, and depth 4 would
    // need 32 and is refused.
    const size_t needed = size_t{1} << (image.depth + 1);
    if (needed > colours->size()) {
      fault(number, "depth " + std::to_string(image.depth) + " needs " + std::to_string(needed) +
                        " palette colours; a named palette has 16");
      return;
    }
    image.palette = std::vector<Colour>(colours->begin(), colours->begin() + needed);
  }

  // Reads the art of across x down characters from line index `at`; returns the index after it.
  size_t block(size_t at, int number, int code, int across, int down) {
    BfntImage& image = result_.image;
    const int count = across * down;
    // Once false, no pixel is stored, but the rows are still read: their own faults are reported,
    // and the index ends after the block, so its art is not taken for directives.
    bool usable = true;
    if (code < image.first || code + count - 1 > image.last()) {
      fault(number, "codes " + std::to_string(code) + ".." + std::to_string(code + count - 1) +
                        " lie outside the file's " + std::to_string(image.first) + ".." +
                        std::to_string(image.last()));
      usable = false;
    }
    // Each code is claimed as it is checked; insert reports a code that an earlier block already
    // holds, and the loop stops at the first such code.
    for (int k = 0; usable && k < count; ++k)
      if (!drawn_.insert(code + k).second) {
        fault(number, "character " + std::to_string(code + k) + " is drawn twice");
        usable = false;
      }
    const int rows = down * image.height;
    const size_t columns = static_cast<size_t>(across * image.width);
    // The first value that does not fit: 2 at depth 0, where only 0 and 1 are pixels, and 16 at
    // depth 3.
    const int limit = 1 << (image.depth + 1);
    for (int r = 0; r < rows; ++r, ++at) {
      if (at >= lines_.size()) {
        // Here the index equals the number of lines, which is also the 1-based number of the last
        // line, so the fault points there.
        fault(static_cast<int>(at), "the art ends after " + std::to_string(r) + " of " +
                                        std::to_string(rows) + " rows");
        return at;
      }
      const std::string& row = lines_[at];
      const int line = static_cast<int>(at) + 1;
      if (row.size() != columns) {
        fault(line, "an art row must be " + std::to_string(columns) + " pixels wide, not " +
                        std::to_string(row.size()));
        // The row still counts as one of the block's rows, so the rows after it keep their places.
        continue;
      }
      for (size_t c = 0; c < columns; ++c) {
        const int value = pixel_value(row[c]);
        if (value < 0 || value >= limit) {
          fault(line, "column " + std::to_string(c + 1) + ": '" + std::string(1, row[c]) +
                          "' is not a pixel of depth " + std::to_string(image.depth));
          continue;
        }
        if (!usable) continue;
        // Tiles are numbered row by row. For "tiles 130 2x2" with 16x16 characters, row 17 and
        // column 20 give tile 1 * 2 + 1 = 3, so code 133, and dot 1 * 16 + 4 = 20 within it.
        const int tile = (r / image.height) * across + static_cast<int>(c) / image.width;
        const size_t dot = static_cast<size_t>((r % image.height) * image.width) +
                           c % static_cast<size_t>(image.width);
        image.characters[static_cast<size_t>(code + tile - image.first)][dot] =
            static_cast<uint8_t>(value);
      }
    }
    return at;
  }

  std::vector<std::string> lines_;
  ArtResult result_;
  bool have_header_ = false;
  std::set<int> drawn_;
};

}  // namespace

ArtResult parse_art(const std::string& text) { return Parser(text).run(); }

}  // namespace packer
