// The manual page talmorix(6) says what --help says: the same options, each with the same
// value, and the exit statuses that --help names beside the game's own 0 and 1; it and the
// README name the settings the file keeps, as the options' table has them.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/options/options.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> manual_page() {
  std::ifstream in(TALMORIX_SOURCE_DIR "/packaging/talmorix.6.in");
  std::stringstream text;
  text << in.rdbuf();
  return lines_of(text.str());
}

// A macro line as it reads: its arguments (blanks part them, quotes keep blanks inside one),
// joined by blanks for .B and .I and run together for the alternating fonts (.BI, .BR ...);
// "\-" is a hyphen.
std::string tag_text(const std::string& line) {
  std::vector<std::string> arguments;
  std::string argument;
  bool quoted = false, any = false;
  for (size_t i = line.find(' '); i != std::string::npos && i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) arguments.push_back(argument);
      argument.clear();
      any = false;
    } else if (c == '\\' && i + 1 < line.size() && line[i + 1] == '-') {
      argument += '-';
      any = true;
      ++i;
    } else {
      argument += c;
      any = true;
    }
  }
  if (any) arguments.push_back(argument);
  const std::string macro = line.substr(0, line.find(' '));
  const std::string between = macro == ".B" || macro == ".I" ? " " : "";
  std::string text;
  for (size_t i = 0; i < arguments.size(); ++i) text += (i ? between : "") + arguments[i];
  return text;
}

// The tag lines (the line after each .TP) of section `name`, as they read.
std::vector<std::string> tags_of_section(const std::vector<std::string>& page,
                                         const std::string& name) {
  std::vector<std::string> tags;
  bool inside = false;
  for (size_t i = 0; i < page.size(); ++i) {
    if (page[i].rfind(".SH ", 0) == 0) inside = page[i] == ".SH " + name;
    if (inside && page[i] == ".TP" && i + 1 < page.size()) tags.push_back(tag_text(page[i + 1]));
  }
  return tags;
}

// "--memory KB" for each option line of --help (its left column ends at two blanks).
std::set<std::string> help_options() {
  std::set<std::string> options;
  for (const std::string& line : lines_of(options_help())) {
    if (line.rfind("  --", 0) != 0) continue;
    options.insert(line.substr(2, line.find("  ", 2) - 2));
  }
  return options;
}

TEST(ManualPage, ListsExactlyTheOptionsOfHelpWithTheirValues) {
  const std::vector<std::string> page = manual_page();
  ASSERT_FALSE(page.empty()) << "no packaging/talmorix.6.in";
  std::set<std::string> listed;
  for (const std::string& tag : tags_of_section(page, "OPTIONS")) listed.insert(tag);
  const std::set<std::string> help = help_options();
  EXPECT_GE(help.size(), 10u);
  EXPECT_EQ(listed, help);
}

TEST(ManualPage, NamesEveryExitStatusOfHelpAndTheGamesOwn) {
  std::set<int> listed;
  for (const std::string& tag : tags_of_section(manual_page(), "EXIT STATUS")) {
    listed.insert(std::stoi(tag));
  }
  std::set<int> named = {0, 1};
  const std::string help = options_help();
  const size_t from = help.find("exit status:");
  ASSERT_NE(from, std::string::npos);
  for (size_t i = from; i < help.size(); ++i) {
    if (help[i] >= '0' && help[i] <= '9') named.insert(help[i] - '0');
  }
  EXPECT_EQ(listed, named);
}

// The words of `text` that may name a setting (letters, digits and '-'), but the values
// "yes" and "no" and the "or" between them.
std::set<std::string> setting_words(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') {
      word += c;
      continue;
    }
    if (!word.empty() && word != "yes" && word != "no" && word != "or") words.insert(word);
    word.clear();
  }
  return words;
}

std::set<std::string> kept_settings() {
  std::set<std::string> names;
  for (const TasteSetting& setting : taste_settings(HostOptions{})) names.insert(setting.name);
  return names;
}

TEST(ManualPage, TheSettingsFileEntryNamesEverySettingTheFileKeeps) {
  const std::vector<std::string> page = manual_page();
  // The FILES entry of talmorix.conf: the names set in bold between "lines," and "read when".
  std::string named;
  bool inside = false;
  for (const std::string& line : page) {
    if (line == "lines,") inside = true;
    if (line.rfind("read when", 0) == 0) break;
    if (inside && line.rfind(".B", 0) == 0 && line.rfind(".BI", 0) != 0) {
      std::string text = tag_text(line);
      named += " " + text;
    }
    if (inside && line.rfind(".RB", 0) == 0) named += " " + tag_text(line);
  }
  EXPECT_EQ(setting_words(named), kept_settings()) << named;
}

TEST(Readme, TheSettingsParagraphNamesEverySettingTheFileKeeps) {
  std::ifstream in(TALMORIX_SOURCE_DIR "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  // "... a short commented file of `NAME = VALUE` lines (`scale`, ..., `n`), and takes ..."
  const size_t from = readme.find("`NAME = VALUE` lines (");
  ASSERT_NE(from, std::string::npos);
  const size_t to = readme.find("), and takes", from);
  ASSERT_NE(to, std::string::npos);
  std::set<std::string> named;
  for (size_t at = readme.find('`', from + 16); at < to; at = readme.find('`', at + 1)) {
    const size_t end = readme.find('`', at + 1);
    named.insert(readme.substr(at + 1, end - at - 1));
    at = end;
  }
  named.erase("yes");
  named.erase("no");
  EXPECT_EQ(named, kept_settings());
}

}  // namespace
