// The stand-in's files as a house: no include runs back up. A unit is a header together with
// the files that define what it declares (a device's header and its .cpp; a face and every
// file that answers part of it); the includes between units must form no circle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct SourceFile {
  std::string name;  // as it is included: "platform/pc98/pic.h"
  std::vector<std::string> lines;
};

std::vector<SourceFile> platform_files() {
  const fs::path src = fs::path(TALMORIX_SOURCE_DIR) / "src";
  std::vector<SourceFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(src / "platform")) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".h" && extension != ".cpp") continue;
    SourceFile file{fs::relative(entry.path(), src).generic_string(), {}};
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) file.lines.push_back(line);
    files.push_back(std::move(file));
  }
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
  return files;
}

std::string stem(const std::string& name) { return name.substr(0, name.rfind('.')); }

bool is_identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The name a line at column 0 declares or defines as a function: the word before its first
// parenthesis ("" for none).
std::string function_name(std::string line) {
  if (line.empty() || !is_identifier_char(line[0])) {
    if (line.rfind("[[", 0) != 0) return "";
    line = line.substr(line.find("]]") + 2);
  }
  for (const char* skipped : {"using ", "inline ", "constexpr ", "struct ", "class ", "namespace ",
                              "template ", "extern "}) {
    if (line.rfind(skipped, 0) == 0) return "";
  }
  size_t open = line.find('(');
  if (open == std::string::npos) return "";
  size_t start = open;
  while (start > 0 && is_identifier_char(line[start - 1])) --start;
  return line.substr(start, open - start);
}

std::string without_comment(const std::string& line) {
  std::string code = line.substr(0, line.find("//"));
  while (!code.empty() && code.back() == ' ') code.pop_back();
  return code;
}

struct Units {
  std::vector<int> parent;
  int find(int i) { return parent[i] == i ? i : parent[i] = find(parent[i]); }
  void join(int a, int b) { parent[find(a)] = find(b); }
};

// The first circle of includes between units, as the files that make it; empty for none.
std::vector<std::string> include_circle(const std::vector<SourceFile>& files) {
  std::map<std::string, int> index;
  for (size_t i = 0; i < files.size(); ++i) index[files[i].name] = static_cast<int>(i);
  Units units{std::vector<int>(files.size())};
  std::iota(units.parent.begin(), units.parent.end(), 0);

  // What each header declares, and which files define it.
  std::map<std::string, int> declared_by;
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].name.ends_with(".cpp")) continue;
    if (auto it = index.find(stem(files[i].name) + ".cpp"); it != index.end()) {
      units.join(static_cast<int>(i), it->second);
    }
    for (const std::string& line : files[i].lines) {
      std::string name = function_name(line);
      if (!name.empty() && without_comment(line).ends_with(";"))
        declared_by[name] = static_cast<int>(i);
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (!files[i].name.ends_with(".cpp")) continue;
    for (const std::string& line : files[i].lines) {
      auto it = declared_by.find(function_name(line));
      if (it != declared_by.end() && !without_comment(line).ends_with(";")) {
        units.join(static_cast<int>(i), it->second);
      }
    }
  }

  // Includes between units, each with the pair of files that makes it.
  std::map<int, std::map<int, std::string>> edges;
  for (size_t i = 0; i < files.size(); ++i) {
    for (const std::string& line : files[i].lines) {
      if (line.rfind("#include \"", 0) != 0) continue;
      std::string target = line.substr(10, line.find('"', 10) - 10);
      auto it = index.find(target);
      if (it == index.end()) continue;
      int from = units.find(static_cast<int>(i)), to = units.find(it->second);
      if (from != to) edges[from][to] = files[i].name + " includes " + target;
    }
  }

  // A depth-first walk: a unit met again while still on the path closes a circle.
  std::map<int, int> state;  // 1 on the path, 2 done
  std::vector<int> path;
  std::vector<std::string> circle;
  auto visit = [&](auto& self, int unit) -> bool {
    state[unit] = 1;
    path.push_back(unit);
    for (const auto& [next, why] : edges[unit]) {
      if (state[next] == 1) {
        auto from = std::find(path.begin(), path.end(), next);
        for (auto it = from; it != path.end(); ++it) {
          int following = (it + 1 == path.end()) ? next : *(it + 1);
          circle.push_back(edges[*it][following]);
        }
        return true;
      }
      if (state[next] == 0 && self(self, next)) return true;
    }
    path.pop_back();
    state[unit] = 2;
    return false;
  };
  for (size_t i = 0; i < files.size(); ++i) {
    int unit = units.find(static_cast<int>(i));
    if (state[unit] == 0 && visit(visit, unit)) break;
  }
  return circle;
}

std::string joined(const std::vector<std::string>& lines) {
  std::ostringstream text;
  for (const auto& line : lines) text << "  " << line << "\n";
  return text.str();
}

TEST(PlatformLayout, NoIncludeRunsBackUp) {
  const std::vector<SourceFile> files = platform_files();
  ASSERT_GT(files.size(), 30u) << "the stand-in's sources were not found";
  std::vector<std::string> circle = include_circle(files);
  EXPECT_TRUE(circle.empty()) << "a circle of includes:\n" << joined(circle);
}

// The check itself: the devices' old circle, a port handler that runs DOS, is found.
TEST(PlatformLayout, ACircleThroughAFaceIsFound) {
  std::vector<SourceFile> files = {
      {"platform/face/cpu.h", {"int int86(int intno);"}},
      {"platform/bus.cpp",
       {"#include \"platform/face/cpu.h\"", "#include \"platform/dos.h\"", "int int86(int intno) {",
        "}"}},
      {"platform/dos.h", {"void dos_int21();"}},
      {"platform/dos.cpp",
       {"#include \"platform/dos.h\"", "#include \"platform/face/cpu.h\"", "void dos_int21() {",
        "}"}},
  };
  EXPECT_EQ(include_circle(files).size(), 2u);
  files[1].lines.erase(files[1].lines.begin() + 1);  // the bus no longer names DOS
  EXPECT_TRUE(include_circle(files).empty()) << joined(include_circle(files));
}

}  // namespace
