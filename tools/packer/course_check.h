// Checks of course map files and of the course index, as a course designer needs them: the
// shape of the file, and whether a skier can get from the start to the goal.
#pragma once

#include <string>
#include <vector>

namespace packer {

struct MapFault {
  int line;    // 1-based line of the file
  int column;  // 1-based column, 0 when the fault concerns the whole line
  std::string message;
  bool operator==(const MapFault&) const = default;
};

// How much room the skiable-line check asks for, in world units (16 a map column).
struct LineRules {
  int clearance = 24;  // the narrowest gap a skier is asked to aim through
  int reach = 32;      // sideways travel from one row to the next, holding speed
};

// Every fault of one map file's bytes (as read from disk; CR LF or LF line ends).
std::vector<MapFault> check_course_map(const std::string& bytes, const LineRules& rules = {});

// The course row a map file's line holds (0 the first after the title line), -1 for the title.
constexpr int map_row_of_line(int line) { return line - 2; }

// A fault as check-map reports it and the course editor lists it: "PATH:LINE[:COLUMN]: TEXT".
std::string fault_text(const std::string& path, const MapFault& fault);

// Every fault of a course index: `exists` tells whether a named map file is there.
template <typename Exists>
std::vector<MapFault> check_course_index(const std::string& bytes, Exists exists);

// The lines of a DOS text file: CR before LF dropped, Ctrl-Z ends the file.
std::vector<std::string> dos_text_lines(const std::string& bytes);

// The same text with CR LF line ends, as DOS writes a text file.
std::string to_dos_text(const std::string& bytes);

// ---- the index check, here because it takes any callable ---------------------------------
constexpr int MAX_COURSES = 16;
constexpr size_t MAX_MAP_NAME = 14;

template <typename Exists>
std::vector<MapFault> check_course_index(const std::string& bytes, Exists exists) {
  std::vector<MapFault> faults;
  const std::vector<std::string> lines = dos_text_lines(bytes);
  int courses = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int line = static_cast<int>(i) + 1;
    const std::string& text = lines[i];
    if (text.empty() || text[0] == ';') continue;
    for (size_t c = 0; c < text.size(); ++c) {
      const unsigned char b = static_cast<unsigned char>(text[c]);
      if (b < 32 || b > 127) {
        faults.push_back({line, static_cast<int>(c) + 1,
                          "a control or 8-bit byte cuts the name short here"});
        break;
      }
    }
    if (text.size() > MAX_MAP_NAME) {
      faults.push_back({line, 0, "a map file name has at most 14 characters"});
      continue;
    }
    if (!exists(text)) {
      faults.push_back({line, 0, "no map file \"" + text + "\""});
      continue;
    }
    if (++courses == MAX_COURSES + 1)
      faults.push_back({line, 0, "the game lists the first 16 courses only"});
  }
  if (courses == 0) faults.push_back({1, 0, "the index names no course"});
  return faults;
}

}  // namespace packer
