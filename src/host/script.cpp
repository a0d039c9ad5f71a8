// The input script's parser: each line into words, the words into one command.
#include "host/script.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/pc98.h"

namespace {

// A carriage return is not a blank here; parse_script takes it off the end of the line beforehand.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The words of a line up to a comment; `after_first` gets the text after the first word and
// the one blank that ends it (for `type`).
std::vector<std::string> split_words(const std::string& line, std::string& after_first) {
  std::vector<std::string> words;
  size_t i = 0;
  after_first.clear();
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size()) break;
    size_t start = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    std::string word = line.substr(start, i - start);
    // `key #` names the '#' key; anywhere else a word from '#' on is a comment.
    bool key_argument = words.size() == 1 && words[0] == "key";
    // Only a '#' at the start of a word opens a comment, so `a#b` stays one word. After `key` just
    // the first argument is exempt: in `key # # note` the second '#' ends the line.
    if (word[0] == '#' && !key_argument) break;
    words.push_back(word);
    // This is the raw remainder, taken before any comment is looked for: `type a  # b` yields "a
    // # b" with both blanks and the '#'.
    if (words.size() == 1 && i < line.size()) after_first = line.substr(i + 1);
  }
  return words;
}

// Takes decimal digits with an optional sign, within low..high inclusive. `value` is left
// untouched on failure.
bool parse_number(const std::string& text, int64_t low, int64_t high, int64_t& value) {
  if (text.empty()) return false;
  size_t digits = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (digits == text.size()) return false;
  // strtoll by itself would skip leading white space and stop quietly at the first odd character,
  // so the digits are checked first.
  for (size_t i = digits; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  // strtoll sets errno on overflow but never clears it, so an old error would otherwise be taken
  // for one of this number.
  errno = 0;
  char* end = nullptr;
  long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// With no '/' among the characters and no dot in front, a name can be neither a path nor "." or
// "..".
bool valid_shot_name(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (char c : name) {
    bool fine = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '_' || c == '-' || c == '.';
    if (!fine) return false;
  }
  return true;
}

// Well inside 32 bits, so the casts to int32_t in parse_report lose nothing.
constexpr int64_t MOST_COUNTS = 1000000;

// `DX,DY` or `DX,DY/B`, B one of L, R, LR, -.
bool parse_report(const std::string& word, MouseReport& report) {
  size_t comma = word.find(',');
  if (comma == std::string::npos) return false;
  // In `3,-4/L` the comma is at 1 and the slash at 4, so DY is the 4 - 1 - 1 = 2 characters "-4".
  // Without a slash the count comes out huge and substr stops at the end of the word.
  size_t slash = word.find('/', comma);
  std::string buttons = slash == std::string::npos ? "" : word.substr(slash + 1);
  int64_t dx = 0, dy = 0;
  if (!parse_number(word.substr(0, comma), -MOST_COUNTS, MOST_COUNTS, dx) ||
      !parse_number(word.substr(comma + 1, slash - comma - 1), -MOST_COUNTS, MOST_COUNTS, dy)) {
    return false;
  }
  report = MouseReport{static_cast<int32_t>(dx), static_cast<int32_t>(dy)};
  // A report without a slash leaves buttons_change unset, which is different from `/-`, where the
  // buttons change to neither held.
  if (slash == std::string::npos) return true;
  report.buttons_change = true;
  if (buttons == "-") return true;
  report.left = buttons == "L" || buttons == "LR";
  report.right = buttons == "R" || buttons == "LR";
  // Any other text, such as "RL" or nothing after the slash, has set neither button and is
  // refused.
  return report.left || report.right;
}

bool parse_button(const std::string& word, bool& left) {
  if (word == "left") {
    left = true;
    return true;
  }
  if (word == "right") {
    left = false;
    return true;
  }
  return false;
}

// One command line into `command`; "" when fine, else what is wrong.
std::string parse_command(const std::vector<std::string>& words, const std::string& rest,
                          ScriptCommand& command) {
  // The caller skips lines without words, so there is a first word here.
  const std::string& name = words[0];
  size_t arguments = words.size() - 1;
  // Gives "" when the count fits; `move 5` yields "too few arguments: move DX DY". The branches
  // check this before they touch words[1] or words[2].
  auto expect = [&](size_t wanted, const char* usage) -> std::string {
    if (arguments == wanted) return "";
    return std::string(arguments < wanted ? "too few" : "too many") + " arguments: " + usage;
  };
  std::string problem;

  if (name == "wait") {
    command.op = ScriptOp::wait;
    if (!(problem = expect(1, "wait N")).empty()) return problem;
    if (!parse_number(words[1], 0, 0xFFFFFFFF, command.count)) {
      return "wait N needs a whole number of retraces, not '" + words[1] + "'";
    }
  } else if (name == "move") {
    command.op = ScriptOp::move;
    if (!(problem = expect(2, "move DX DY")).empty()) return problem;
    if (!parse_number(words[1], -MOST_COUNTS, MOST_COUNTS, command.count) ||
        !parse_number(words[2], -MOST_COUNTS, MOST_COUNTS, command.dy)) {
      return "move DX DY needs two whole numbers of counts";
    }
  } else if (name == "mouse") {
    command.op = ScriptOp::mouse;
    if (arguments == 0) return "too few arguments: mouse DX,DY[/L|R|LR|-] ...";
    // The reports keep the order of the line, and one bad report refuses the whole command.
    for (size_t i = 1; i < words.size(); ++i) {
      MouseReport report;
      if (!parse_report(words[i], report)) {
        return "mouse takes reports DX,DY or DX,DY/B with B one of L, R, LR, -, not '" +
               words[i] + "'";
      }
      command.reports.push_back(report);
    }
  } else if (name == "down" || name == "up" || name == "click") {
    command.op = name == "click" ? ScriptOp::click : ScriptOp::button;
    // True for a click as well; `op` is what tells a click from a plain press.
    command.down = name != "up";
    std::string usage = name + " left|right";
    if (!(problem = expect(1, usage.c_str())).empty()) return problem;
    if (!parse_button(words[1], command.left)) {
      return name + " takes left or right, not '" + words[1] + "'";
    }
  } else if (name == "key") {
    command.op = ScriptOp::key;
    if (!(problem = expect(1, "key NAME")).empty()) return problem;
    const std::string& key = words[1];
    if (key == "ESC") {
      command.character = CHAR_ESC;
    } else if (key == "RETURN") {
      command.character = CHAR_RETURN;
    } else if (key == "SPACE") {
      // A blank separates words and can never be an argument itself, so the space key needs a
      // name.
      command.character = CHAR_SPACE;
    } else if (key.size() == 1 && key[0] > 0x20 && key[0] < 0x7F) {
      command.character = static_cast<uint8_t>(key[0]);
    } else {
      return "key takes ESC, RETURN, SPACE or one printable character, not '" + key + "'";
    }
  } else if (name == "hold" || name == "free") {
    command.op = name == "hold" ? ScriptOp::hold_esc : ScriptOp::free_esc;
    std::string usage = name + " ESC";
    if (!(problem = expect(1, usage.c_str())).empty()) return problem;
    if (words[1] != "ESC") return name + " takes only ESC, not '" + words[1] + "'";
  } else if (name == "type") {
    command.op = ScriptOp::type;
    if (rest.empty()) return "type needs the text to type";
    // The raw text is checked rather than the words, so a tab is refused. Bytes from 80h up fail
    // whether char is signed (below 20h) or unsigned (above 7Eh).
    for (char c : rest) {
      if (c < 0x20 || c > 0x7E) return "type takes printable ASCII characters only";
    }
    command.text = rest;
  } else if (name == "stop" || name == "ctrl-c" || name == "quit") {
    command.op = name == "stop" ? ScriptOp::stop
                 : name == "quit" ? ScriptOp::quit
                                  : ScriptOp::ctrl_c;
    if (!(problem = expect(0, name.c_str())).empty()) return problem;
  } else if (name == "shot") {
    command.op = ScriptOp::shot;
    if (!(problem = expect(1, "shot NAME")).empty()) return problem;
    if (!valid_shot_name(words[1])) {
      return "shot NAME takes letters, digits, '_', '-' and '.', not '" + words[1] + "'";
    }
    command.text = words[1];
  } else {
    return "unknown command '" + name + "'";
  }
  return "";
}

}  // namespace

// Writes the form parse_report reads: "5,-2" for a report that leaves the buttons alone, "5,-2/-"
// for one that releases both.
std::string mouse_report_text(const MouseReport& report) {
  std::string text = std::to_string(report.dx) + "," + std::to_string(report.dy);
  if (report.buttons_change) {
    text += report.left && report.right ? "/LR" : report.left ? "/L" : report.right ? "/R" : "/-";
  }
  return text;
}

// All or nothing: the first bad line ends the parse and leaves no commands. Text without any
// command is accepted.
bool parse_script(const std::string& text, Script& script, std::string& error) {
  script.commands.clear();
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Blank and comment lines are counted too, so the number matches the line in the file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string rest;
    std::vector<std::string> words = split_words(line, rest);
    if (words.empty()) continue;
    ScriptCommand command;
    command.line = number;
    std::string problem = parse_command(words, rest, command);
    if (!problem.empty()) {
      // load_script cuts the five characters "line " off the front to put the file's name there,
      // so the two must change together.
      error = "line " + std::to_string(number) + ": " + problem;
      script.commands.clear();
      return false;
    }
    script.commands.push_back(command);
  }
  return true;
}

bool load_script(const std::string& path, Script& script, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot read the script";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string problem;
  if (!parse_script(text.str(), script, problem)) {
    // "line N: ..." becomes "FILE:N: ..."
    error = path + ":" + problem.substr(5);
    return false;
  }
  return true;
}
