#include "packer/course_check.h"

#include <algorithm>

#include "race/course_kinds.h"

namespace packer {
namespace {

constexpr int ROW_COLUMNS = 40;
constexpr int MIN_ROWS = 12;
constexpr int MAX_ROWS = 2000;
constexpr int MAX_TITLE = 39;
constexpr int OBJECT_SLOTS = 100;
constexpr int UNITS_PER_COLUMN = 16;
constexpr int COURSE_RIGHT = 639;
// An object lives from its row's entry at depth 600 until it passes the camera: its own row
// and the twelve after it.
constexpr int ROWS_IN_VIEW = 13;

// The race begins between two short walls whose inner ends are at x 272 and 352, about eleven
// rows of travel before the first map row comes up to the skier; 24 more objects (the walls
// along the edges) are on the course then.
constexpr int START_LEFT = 272;
constexpr int START_RIGHT = 352;
constexpr int START_ROWS_BEFORE_FIRST = 11;
constexpr int START_OBJECTS = 24;

struct Span {
  int left, right;  // closed
};

// Adds `reach` on both sides and merges what then touches.
std::vector<Span> widen(const std::vector<Span>& spans, int reach) {
  std::vector<Span> out;
  for (const Span& s : spans) {
    const Span w{s.left - reach, s.right + reach};
    if (!out.empty() && w.left <= out.back().right + 1)
      out.back().right = std::max(out.back().right, w.right);
    else
      out.push_back(w);
  }
  return out;
}

// The figure the race draws for a letter on a row, or -1 for a blank.
int drawn_kind(char letter, int row_index) {
  const int kind = kind_of_letter(letter);
  return kind < 0 ? kind : shown_kind(kind, row_index % 2);
}

// Where the skier's middle can pass one row: at least half the clearance from everything the
// row's objects cover and from the course edges.
std::vector<Span> passable(const std::string& row, int row_index, int clearance) {
  std::vector<Span> blocked;
  for (int c = 0; c < ROW_COLUMNS; ++c) {
    const int kind = drawn_kind(row[static_cast<size_t>(c)], row_index);
    if (kind < 0 || !CourseKinds[kind].footprint.blocks) continue;
    const Footprint& covers = CourseKinds[kind].footprint;
    blocked.push_back({UNITS_PER_COLUMN * c + covers.left, UNITS_PER_COLUMN * c + covers.right});
  }
  blocked.push_back({-1000, 0});
  blocked.push_back({COURSE_RIGHT, 2000});
  std::sort(blocked.begin(), blocked.end(),
            [](const Span& a, const Span& b) { return a.left < b.left; });
  const int half = (clearance + 1) / 2;
  std::vector<Span> free;
  int covered_to = blocked.front().right;
  for (const Span& b : blocked) {
    if (b.left > covered_to) {
      const Span gap{covered_to + half, b.left - half};
      if (gap.left <= gap.right) free.push_back(gap);
    }
    covered_to = std::max(covered_to, b.right);
  }
  return free;
}

std::vector<Span> intersect(const std::vector<Span>& a, const std::vector<Span>& b) {
  std::vector<Span> out;
  for (const Span& x : a)
    for (const Span& y : b) {
      const Span s{std::max(x.left, y.left), std::min(x.right, y.right)};
      if (s.left <= s.right) out.push_back(s);
    }
  std::sort(out.begin(), out.end(), [](const Span& p, const Span& q) { return p.left < q.left; });
  return out;
}

std::string quoted(char c) {
  const unsigned char b = static_cast<unsigned char>(c);
  if (b >= 32 && b < 127) return std::string("'") + c + "'";
  static const char Hex[] = "0123456789ABCDEF";
  return std::string("byte ") + Hex[b >> 4] + Hex[b & 15] + "h";
}

void check_title(const std::string& title, std::vector<MapFault>& faults) {
  if (title.empty()) {
    faults.push_back({1, 0, "the first line is the course title and must not be empty"});
    return;
  }
  for (size_t c = 0; c < title.size(); ++c) {
    const unsigned char b = static_cast<unsigned char>(title[c]);
    if (b < 0x20 || b > 0x5F) {
      faults.push_back({1, static_cast<int>(c) + 1,
                        quoted(title[c]) + " in the title: titles use capitals, digits and signs"});
      break;
    }
  }
  if (title.size() > MAX_TITLE)
    faults.push_back({1, MAX_TITLE + 1, "the title has more than 39 characters"});
  if (title.front() == ' ' || title.back() == ' ')
    faults.push_back({1, 0, "the title is centred by its length: no blanks at its ends"});
}

}  // namespace

std::vector<std::string> dos_text_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == 0x1A) break;
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

std::string to_dos_text(const std::string& bytes) {
  std::string out;
  for (const std::string& line : dos_text_lines(bytes)) out += line + "\r\n";
  return out;
}

std::string fault_text(const std::string& path, const MapFault& fault) {
  std::string text = path + ":" + std::to_string(fault.line);
  if (fault.column > 0) text += ":" + std::to_string(fault.column);
  return text + ": " + fault.message;
}

namespace {

// The second of a pair shows its own figure on even rows only: on an odd row the race draws
// the next kind's figure in its place (a wall the other way, or the tree after the last pair).
void check_pairs(const std::vector<std::string>& lines, std::vector<MapFault>& faults) {
  for (size_t i = 2; i < lines.size(); i += 2) {  // file line i + 1 holds row i - 1, odd
    const std::string& row = lines[i];
    for (size_t c = 0; c < row.size() && c < ROW_COLUMNS; ++c) {
      const int kind = kind_of_letter(row[c]);
      if (kind < 0 || CourseKinds[kind].pairing != Pairing::second) continue;
      const char shown = CourseKinds[shown_kind(kind, 1)].letter;
      faults.push_back({static_cast<int>(i) + 1, static_cast<int>(c) + 1,
                        quoted(row[c]) + " on an odd row breaks its pair: the race draws " +
                            quoted(shown) + "'s figure here; use " +
                            quoted(CourseKinds[kind - 1].letter) + ", which changes colour"});
    }
  }
}

std::vector<MapFault> check_map_lines(const std::vector<std::string>& lines,
                                      const LineRules& rules) {
  std::vector<MapFault> faults;
  if (lines.empty()) {
    faults.push_back({1, 0, "the file is empty: it needs a title line and rows"});
    return faults;
  }
  check_title(lines[0], faults);

  std::vector<int> row_lines;  // the file line of every row
  for (size_t i = 1; i < lines.size(); ++i) {
    const int line = static_cast<int>(i) + 1;
    const std::string& row = lines[i];
    bool good = true;
    if (row.size() != ROW_COLUMNS) {
      faults.push_back({line, static_cast<int>(std::min(row.size(), size_t{ROW_COLUMNS})) + 1,
                        "a row has exactly 40 columns; this one has " +
                            std::to_string(row.size())});
      good = false;
    }
    for (size_t c = 0; c < row.size() && c < ROW_COLUMNS; ++c)
      if (row[c] != ' ' && kind_of_letter(row[c]) < 0) {
        faults.push_back({line, static_cast<int>(c) + 1,
                          quoted(row[c]) + " is no object: a column holds a blank or " +
                              CourseKinds[0].letter + ".." + CourseKinds[OBJECT_KINDS - 1].letter});
        good = false;
      }
    if (good) row_lines.push_back(line);
  }
  const int rows = static_cast<int>(lines.size()) - 1;
  if (rows < MIN_ROWS)
    faults.push_back({static_cast<int>(lines.size()), 0,
                      "a course has at least 12 rows; this one has " + std::to_string(rows)});
  if (rows > MAX_ROWS)
    faults.push_back({MAX_ROWS + 2, 0, "the game keeps 2000 rows; the rows from here are lost"});
  std::stable_sort(faults.begin(), faults.end(), [](const MapFault& a, const MapFault& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  if (!faults.empty()) return faults;

  // The race places rows 1 onward (row 0 is read but never placed).
  std::vector<int> objects(static_cast<size_t>(rows), 0);
  for (int r = 0; r < rows; ++r)
    objects[static_cast<size_t>(r)] = static_cast<int>(std::count_if(
        lines[static_cast<size_t>(r) + 1].begin(), lines[static_cast<size_t>(r) + 1].end(),
        [](char c) { return c != ' '; }));
  for (int r = 1; r < rows; ++r) {
    int live = 0;
    for (int k = r - ROWS_IN_VIEW + 1; k <= r; ++k) live += k >= 1 ? objects[k] : 0;
    if (r < ROWS_IN_VIEW) live += START_OBJECTS * (ROWS_IN_VIEW - r) / ROWS_IN_VIEW;
    if (live > OBJECT_SLOTS) {
      faults.push_back({row_lines[static_cast<size_t>(r)], 0,
                        std::to_string(live) + " objects would be on the course at once; " +
                            "the race holds 100 and drops the rest"});
      return faults;
    }
  }

  const int half = (rules.clearance + 1) / 2;
  std::vector<Span> reach{{START_LEFT + half, START_RIGHT - half}};
  reach = widen(reach, rules.reach * START_ROWS_BEFORE_FIRST);
  for (int r = 1; r < rows; ++r) {
    const std::vector<Span> here =
        intersect(passable(lines[static_cast<size_t>(r) + 1], r, rules.clearance), reach);
    if (here.empty()) {
      faults.push_back({row_lines[static_cast<size_t>(r)], 0,
                        "no gap of " + std::to_string(rules.clearance) +
                            " units is left within reach of the rows before: the skier " +
                            "cannot get through"});
      return faults;
    }
    reach = widen(here, rules.reach);
  }
  return faults;
}

}  // namespace

std::vector<MapFault> check_course_map(const std::string& bytes, const LineRules& rules) {
  const std::vector<std::string> lines = dos_text_lines(bytes);
  std::vector<MapFault> faults = check_map_lines(lines, rules);
  check_pairs(lines, faults);
  std::stable_sort(faults.begin(), faults.end(), [](const MapFault& a, const MapFault& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  return faults;
}

}  // namespace packer
