// The glyph table's reader, and the table of the shipped font, read once.
#include "host/picture/glyph_text.h"

#include <cstdlib>
#include <sstream>

#include "font_text_table.h"  // FontTextTable: assets/font.text, made by the build

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// One line into `code` and `text`; "" when fine, else what is wrong. A line of a comment or
// of blanks alone sets `code` to -1.
std::string parse_line(const std::string& line, int& code, std::string& text) {
  size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  code = -1;
  if (i == line.size() || line[i] == ';') return "";
  size_t start = i;
  while (i < line.size() && !is_blank(line[i])) ++i;
  std::string number = line.substr(start, i - start);
  char* end = nullptr;
  long value = std::strtol(number.c_str(), &end, 0);
  if (number.empty() || *end != '\0' || value < 0 || value > 255) {
    return "'" + number + "' is no code of 0..255";
  }
  while (i < line.size() && is_blank(line[i])) ++i;
  if (i == line.size() || line[i] != '"') return "the text after the code is not in quotes";
  text.clear();
  for (++i; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\') {
      if (++i == line.size() || (line[i] != '"' && line[i] != '\\')) {
        return "only \\\" and \\\\ stand for another character";
      }
    }
    text += line[i];
  }
  if (i == line.size()) return "the text has no closing quote";
  for (++i; i < line.size() && is_blank(line[i]);) ++i;
  if (i < line.size() && line[i] != ';') return "more after the text than a comment";
  code = static_cast<int>(value);
  return "";
}

}  // namespace

bool parse_glyph_texts(const std::string& table, GlyphTexts& texts, std::string& problem) {
  texts = GlyphTexts{};
  std::istringstream lines(table);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    int code = -1;
    std::string text;
    std::string wrong = parse_line(line, code, text);
    if (wrong.empty() && code >= 0 && texts[static_cast<size_t>(code)]) {
      wrong = "a second line for the code " + std::to_string(code);
    }
    if (!wrong.empty()) {
      problem = "line " + std::to_string(number) + ": " + wrong;
      return false;
    }
    if (code >= 0) texts[static_cast<size_t>(code)] = text;
  }
  return true;
}

// A table that does not read (the build's own, which a test reads as well) leaves every
// glyph unlisted: the dump then shows dots, not a wrong text.
const GlyphTexts& font_glyph_texts() {
  static const GlyphTexts texts = [] {
    GlyphTexts table;
    std::string problem;
    if (!parse_glyph_texts(FontTextTable, table, problem)) table = GlyphTexts{};
    return table;
  }();
  return texts;
}
