// FIDELITY.md's register and the code's tags name the same oddities and mends: every tag of
// src/, tools/, web/ and tests/ carries an ID, every ID has an entry, and every entry is kept
// by a tag or says it is kept elsewhere. The failure names each place to mend, so that whoever
// joins two branches, each with a tag or an entry of its own, sees what to reconcile.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The file that shows the tags' forms in its fixtures; it tags nothing of its own.
const char* const ThisFile = "tests/layout/fidelity_register_test.cpp";
const char* const NotInCode = "*Not in the code:*";

struct Tag {
  std::string place;  // file:line
  std::string word;   // which of the two tags
  std::string id;     // empty when the tag carries none
};

struct Entry {
  std::string id;
  int line = 0;
  bool in_code = true;
};

bool word_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The ID at the start of `text` when it begins with one: a letter F or M, at least two
// digits, and `end` right after them ("F03" of "F03:"); "" when it does not. (By hand: the
// regular expressions' header sets off a false uninitialised-use warning of g++ 12 at -O1.)
std::string id_at(const std::string& text, size_t from, const std::string& end) {
  if (from >= text.size() || (text[from] != 'F' && text[from] != 'M')) return "";
  size_t at = from + 1;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  if (at - from - 1 < 2 || text.compare(at, end.size(), end) != 0) return "";
  return text.substr(from, at - from);
}

// The tags of one file's text: the words in capitals wherever they stand as words, each with
// the ID that follows it (`WORD ID:`) or none.
std::vector<Tag> tags_in(const std::string& file, const std::string& text) {
  std::vector<Tag> tags;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    for (const std::string word : {"FAITHFUL", "MENDED"}) {
      for (size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1)) {
        const size_t end = at + word.size();
        if ((at > 0 && word_character(line[at - 1])) ||
            (end < line.size() && word_character(line[end]))) {
          continue;
        }
        const std::string id = end < line.size() && line[end] == ' ' ? id_at(line, end + 1, ":") : "";
        tags.push_back({file + ":" + std::to_string(number), word, id});
      }
    }
  }
  return tags;
}

// The register's entries: lines that begin `- **ID**`, each with its paragraph.
std::vector<Entry> entries_in(const std::string& text) {
  std::vector<Entry> entries;
  std::istringstream lines(text);
  std::string line;
  bool open = false;  // the line goes on the last entry's paragraph
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::string id = line.starts_with("- **") ? id_at(line, 4, "**") : "";
    if (!id.empty()) {
      entries.push_back({id, number, true});
      open = true;
    } else if (line.starts_with("- ") || line.empty() || line.starts_with("#")) {
      open = false;
    }
    if (open && line.find(NotInCode) != std::string::npos) entries.back().in_code = false;
  }
  return entries;
}

// Every mismatch between the register (named `register_name`) and the tags, one line each.
std::vector<std::string> mismatches(const std::string& register_name,
                                    const std::vector<Entry>& entries,
                                    const std::vector<Tag>& tags) {
  std::vector<std::string> faults;
  std::map<std::string, const Entry*> entered;
  for (const Entry& entry : entries) {
    auto [first, fresh] = entered.emplace(entry.id, &entry);
    if (!fresh) {
      faults.push_back(register_name + ":" + std::to_string(entry.line) + ": " + entry.id +
                       " is entered twice (first at line " + std::to_string(first->second->line) +
                       ")");
    }
  }
  std::map<std::string, std::string> tagged;  // ID -> the first place that carries it
  for (const Tag& tag : tags) {
    const char letter = tag.word == "FAITHFUL" ? 'F' : 'M';
    if (tag.id.empty()) {
      faults.push_back(tag.place + ": " + tag.word + " without an ID (write `" + tag.word + " " +
                       letter + "nn:` with the entry's ID, or a new entry's in " + register_name +
                       ")");
      continue;
    }
    if (tag.id[0] != letter) {
      faults.push_back(tag.place + ": " + tag.word + " carries " + tag.id + ", an ID of the " +
                       (letter == 'F' ? "mends" : "oddities"));
    }
    if (!entered.count(tag.id)) {
      faults.push_back(tag.place + ": " + tag.id + " has no entry in " + register_name +
                       "'s register");
    }
    tagged.emplace(tag.id, tag.place);
  }
  for (const Entry& entry : entries) {
    const std::string place = register_name + ":" + std::to_string(entry.line) + ": " + entry.id;
    const auto tag = tagged.find(entry.id);
    if (entry.in_code && tag == tagged.end()) {
      faults.push_back(place + " is carried by no tag in the code (tag the code that keeps it, " +
                       "or say where it is kept after " + NotInCode + ")");
    } else if (!entry.in_code && tag != tagged.end()) {
      faults.push_back(place + " is marked " + NotInCode + " but " + tag->second + " carries it");
    }
  }
  return faults;
}

std::string whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The tags of the checkout's own code: every text file below the folders that hold code but
// their documents (.md, which speak of the tags) and what a build, a test run or a package
// manager leaves there.
std::vector<Tag> tags_of_checkout(const fs::path& source) {
  std::vector<std::string> files;
  for (const char* folder : {"src", "tools", "web", "tests"}) {
    auto walk = fs::recursive_directory_iterator(source / folder);
    for (auto it = fs::begin(walk); it != fs::end(walk); ++it) {
      const std::string name = it->path().filename().string();
      if (name.starts_with(".") || name == "node_modules" || name.ends_with(".md") ||
          name.find(".actual.") != std::string::npos) {
        if (it->is_directory()) it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file()) files.push_back(fs::relative(it->path(), source).string());
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<Tag> tags;
  for (const std::string& file : files) {
    if (file == ThisFile) continue;
    const std::string text = whole_file(source / file);
    if (text.find('\0') != std::string::npos) continue;  // a picture, a tvram, a corpus
    for (Tag& tag : tags_in(file, text)) tags.push_back(std::move(tag));
  }
  return tags;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

TEST(FidelityRegister, EveryTagOfTheCodeHasAnEntryAndEveryEntryATag) {
  const fs::path source(TALMORIX_SOURCE_DIR);
  const std::vector<Entry> entries = entries_in(whole_file(source / "FIDELITY.md"));
  const std::vector<Tag> tags = tags_of_checkout(source);
  // A register or a walk that read nothing would agree with itself.
  ASSERT_GE(entries.size(), 40u);
  ASSERT_GE(tags.size(), 40u);
  const std::vector<std::string> faults = mismatches("FIDELITY.md", entries, tags);
  EXPECT_TRUE(faults.empty()) << "FIDELITY.md's register and the tags of the code differ:\n"
                              << joined(faults);
}

TEST(FidelityRegister, SaysEachMismatchWithItsPlace) {
  const std::string Register =
      "### Faithful oddities\n"
      "- **F01** The heading as it is spelt.\n"
      "- **F02** Silent.\n"
      "  *Not in the code:* nothing makes a sound.\n"
      "### Faults mended\n"
      "- **M01** A score file is replaced whole.\n"
      "  Its second line.\n";
  struct Case {
    const char* what;
    const char* code;
    std::vector<std::string> faults;
  };
  const std::vector<Case> cases = {
      {"tags and entries that agree, one entry tagged in two places, words that are no tag",
       "// FAITHFUL F01: the heading.\n"
       "  x = 1;  // MENDED M01: written whole.\n"
       "# MENDED M01: in a script too.\n"
       "// UNMENDED, FAITHFULLY and mended are other words.\n",
       {}},
      {"a tag without an ID",
       "// FAITHFUL F01: the heading.\n\n// MENDED: half a file.\n// MENDED M01: whole.\n",
       {"src/a.cpp:3: MENDED without an ID (write `MENDED Mnn:` with the entry's ID, or a new "
        "entry's in REG)"}},
      {"an ID with no entry, and its entry with no tag",
       "// FAITHFUL F01: the heading.\n// MENDED M02: whole.\n",
       {"src/a.cpp:2: M02 has no entry in REG's register",
        "REG:6: M01 is carried by no tag in the code (tag the code that keeps it, or say where "
        "it is kept after *Not in the code:*)"}},
      {"a tag of the wrong kind",
       "// FAITHFUL M01: the heading.\n// FAITHFUL F01: the heading.\n",
       {"src/a.cpp:1: FAITHFUL carries M01, an ID of the mends"}},
      {"an entry kept elsewhere that the code tags after all",
       "// FAITHFUL F01: a.\n// MENDED M01: b.\n// FAITHFUL F02: quiet.\n",
       {"REG:3: F02 is marked *Not in the code:* but src/a.cpp:3 carries it"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(mismatches("REG", entries_in(Register), tags_in("src/a.cpp", c.code)), c.faults);
  }
  // One ID entered twice.
  EXPECT_EQ(mismatches("REG", entries_in(Register + "- **F01** Again.\n"),
                       tags_in("src/a.cpp", "// FAITHFUL F01: a.\n// MENDED M01: b.\n")),
            std::vector<std::string>{"REG:8: F01 is entered twice (first at line 2)"});
}

}  // namespace
