// The input script's parser: each line into words, the words into one command.
#include "host/script/script.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/options/escaped_text.h"
#include "platform/face/pc98.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The words of a line up to a comment; `after_first` gets the text after the first word and
// the one blank that ends it (for `type`).
std::vector<std::string> split_words(const std::string& line, std::string& after_first) {
  // `type  hi #1` gives the words `type`, `hi` and leaves " hi #1" in `after_first`: only one
  // blank is dropped, and a '#' later in the line cuts the words but not this text, because it is
  // taken as soon as the first word ends.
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
    if (word[0] == '#' && !key_argument) break;
    words.push_back(word);
    if (words.size() == 1 && i < line.size()) after_first = line.substr(i + 1);
  }
  return words;
}

// Leaves `value` untouched on failure. One leading sign is allowed, so "+5" reads as 5; both
// bounds are inclusive.
bool parse_number(const std::string& text, int64_t low, int64_t high, int64_t& value) {
  if (text.empty()) return false;
  size_t digits = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (digits == text.size()) return false;
  // strtoll would itself skip leading blanks and stop quietly at a stray character, so every
  // character after the sign is checked to be a digit first.
  for (size_t i = digits; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  // strtoll reports overflow only through errno and does not clear it on success, so an older
  // error left there would refuse a good number.
  errno = 0;
  char* end = nullptr;
  long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// With no '/' among the allowed characters the name stays one path component, and the ban on a
// leading '.' rules out "..", ".hidden" and the like.
bool valid_shot_name(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (char c : name) {
    bool fine = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '_' || c == '-' || c == '.';
    if (!fine) return false;
  }
  return true;
}

// `DX,DY` or `DX,DY/B`, B one of L, R, LR, -.
bool parse_report(const std::string& word, MouseReport& report) {
  size_t comma = word.find(',');
  if (comma == std::string::npos) return false;
  // The search starts at the comma, so a '/' before it stays in the DX part and fails there as a
  // number. With no slash at all, the DY length below comes out huge and substr cuts it at the
  // word's end.
  size_t slash = word.find('/', comma);
  std::string buttons = slash == std::string::npos ? "" : word.substr(slash + 1);
  int64_t dx = 0, dy = 0;
  // MENDED M22: a report took no more than a `move` does, so two moves of a million counts on
  // one retrace were recorded as a report that its replay refused.
  if (!parse_number(word.substr(0, comma), -MOST_REPORT_COUNTS, MOST_REPORT_COUNTS, dx) ||
      !parse_number(word.substr(comma + 1, slash - comma - 1), -MOST_REPORT_COUNTS,
                    MOST_REPORT_COUNTS, dy)) {
    return false;
  }
  report = MouseReport{static_cast<int32_t>(dx), static_cast<int32_t>(dy)};
  if (slash == std::string::npos) return true;
  report.buttons_change = true;
  // `-` means a change to no button held, which differs from a report without a slash: `3,4/-`
  // lets both buttons go, `3,4` leaves them as they were.
  if (buttons == "-") return true;
  report.left = buttons == "L" || buttons == "LR";
  report.right = buttons == "R" || buttons == "LR";
  // Neither flag set here means the letters were not one of L, R, LR, so `1,2/`, `1,2/RL` and
  // `1,2/l` are refused.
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
  // `words` must hold at least one word; the parser returns on an empty line before it gets here.
  // `command` may be left half filled when a problem is returned, so it is added to the script
  // only after "".
  const std::string& name = words[0];
  size_t arguments = words.size() - 1;
  // Returns "" when the count matches, so each branch below can assign it to `problem` and return
  // at once if it is not empty; words[1] and words[2] are read only after that check.
  auto expect = [&](size_t wanted, const char* usage) -> std::string {
    if (arguments == wanted) return "";
    return std::string(arguments < wanted ? "too few" : "too many") + " arguments: " + usage;
  };
  std::string problem;

  if (name == "wait") {
    command.op = ScriptOp::wait;
    if (!(problem = expect(1, "wait N")).empty()) return problem;
    if (!parse_number(words[1], 0, static_cast<int64_t>(MOST_WAIT_RETRACES), command.count)) {
      return "wait N needs a whole number of retraces, not " + escaped_word(words[1]);
    }
  } else if (name == "move") {
    command.op = ScriptOp::move;
    if (!(problem = expect(2, "move DX DY")).empty()) return problem;
    if (!parse_number(words[1], -MOST_MOVE_COUNTS, MOST_MOVE_COUNTS, command.count) ||
        !parse_number(words[2], -MOST_MOVE_COUNTS, MOST_MOVE_COUNTS, command.dy)) {
      return "move DX DY needs two whole numbers of counts";
    }
  } else if (name == "mouse") {
    command.op = ScriptOp::mouse;
    if (arguments == 0) return "too few arguments: mouse DX,DY[/L|R|LR|-] ...";
    // One bad report refuses the whole line; the reports pushed before it go no further, since the
    // command is then not added.
    for (size_t i = 1; i < words.size(); ++i) {
      MouseReport report;
      if (!parse_report(words[i], report)) {
        return "mouse takes reports DX,DY or DX,DY/B with B one of L, R, LR, -, not " +
               escaped_word(words[i]);
      }
      command.reports.push_back(report);
    }
  } else if (name == "down" || name == "up" || name == "click") {
    // `down` and `up` share one op and are told apart by the `down` flag; `click` has its own op
    // and leaves the flag true.
    command.op = name == "click" ? ScriptOp::click : ScriptOp::button;
    command.down = name != "up";
    std::string usage = name + " left|right";
    if (!(problem = expect(1, usage.c_str())).empty()) return problem;
    if (!parse_button(words[1], command.left)) {
      return name + " takes left or right, not " + escaped_word(words[1]);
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
      // A blank ends a word, so the space character cannot be written as itself and needs this
      // name.
      command.character = CHAR_SPACE;
    } else if (key.size() == 1 && key[0] > 0x20 && key[0] < 0x7F) {
      command.character = static_cast<uint8_t>(key[0]);
    } else {
      return "key takes ESC, RETURN, SPACE or one printable character, not " + escaped_word(key);
    }
  } else if (name == "hold" || name == "free") {
    command.op = name == "hold" ? ScriptOp::hold_esc : ScriptOp::free_esc;
    std::string usage = name + " ESC";
    if (!(problem = expect(1, usage.c_str())).empty()) return problem;
    if (words[1] != "ESC") return name + " takes only ESC, not " + escaped_word(words[1]);
  } else if (name == "type") {
    // The text comes from `rest` and not from the words, which would lose runs of blanks and
    // anything from a '#' on. The argument count is therefore not checked.
    command.op = ScriptOp::type;
    if (rest.empty()) return "type needs the text to type";
    for (char c : rest) {
      // A tab is refused here too. Bytes from 0x80 up fail one of the two tests whether char is
      // signed (negative) or unsigned (above 0x7E).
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
      return "shot NAME takes letters, digits, '_', '-' and '.', not " + escaped_word(words[1]);
    }
    command.text = words[1];
  } else {
    return "unknown command " + escaped_word(name);
  }
  return "";
}

}  // namespace

// The reverse of parse_report: DX 5, DY -3 with a change to left held gives "5,-3/L". Without
// `buttons_change` the button flags are left out, whatever they hold.
std::string mouse_report_text(const MouseReport& report) {
  std::string text = std::to_string(report.dx) + "," + std::to_string(report.dy);
  if (report.buttons_change) {
    text += report.left && report.right ? "/LR" : report.left ? "/L" : report.right ? "/R" : "/-";
  }
  return text;
}

namespace {

// ---- the compact form ----------------------------------------------------------------------
// A command: one byte of its op (low 4 bits) and its two flags (left, down), the lines since
// the last command as a number, then what the op takes: numbers as 7 bits a byte, the low
// bits first and the top bit set on every byte but the last; signed ones zigzagged (0, -1,
// 1, -2 ... as 0, 1, 2, 3 ...), so small numbers of either sign take one byte.

constexpr uint8_t FLAG_LEFT = 0x10, FLAG_DOWN = 0x20;
// A report's buttons, in the low bits of its zigzagged DX.
constexpr uint64_t REPORT_CHANGE = 1, REPORT_LEFT = 2, REPORT_RIGHT = 4, REPORT_BITS = 3;

// 300 is written as 0xAC 0x02: its low seven bits, 0x2C, with the top bit set, then 300 >> 7 = 2.
// Zero still takes one byte, so the reader finds a byte for each number.
void put_number(std::vector<uint8_t>& code, uint64_t value) {
  while (value >= 0x80) {
    code.push_back(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  code.push_back(static_cast<uint8_t>(value));
}

// The shift right by 63 spreads the sign into all ones or all zeros: for -2, ...FC xor ...FF gives
// 3; for 2, 4 xor 0 gives 4.
uint64_t zigzag(int64_t value) {
  return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
}

// The low bit is the sign: 3 gives 1 xor -1 = -2, and 4 gives 2 xor 0 = 2.
int64_t unzigzag(uint64_t value) {
  return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1);
}

// Moves `at` past the number it reads. It stops at the end of the code, or after ten bytes, which
// is as many as put_number needs for 64 bits.
uint64_t get_number(const std::vector<uint8_t>& code, size_t& at) {
  uint64_t value = 0;
  for (int shift = 0; at < code.size() && shift < 64; shift += 7) {
    const uint8_t byte = code[at++];
    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return value;
}

}  // namespace

void Script::add(const ScriptCommand& command) {
  // The op has to fit the low four bits, since the flags start at 0x10: there is room for values
  // up to 15, and the last op, `quit`, is 12.
  uint8_t head = static_cast<uint8_t>(command.op);
  if (command.left) head |= FLAG_LEFT;
  if (command.down) head |= FLAG_DOWN;
  code_.push_back(head);
  // Lines are stored as differences, so commands should be added in rising line order; that keeps
  // this number small, and one byte covers a step of up to 127 lines.
  put_number(code_, static_cast<uint64_t>(command.line - last_line_));
  last_line_ = command.line;
  switch (command.op) {
    case ScriptOp::wait: put_number(code_, static_cast<uint64_t>(command.count)); break;
    case ScriptOp::move:
      put_number(code_, zigzag(command.count));
      put_number(code_, zigzag(command.dy));
      break;
    case ScriptOp::mouse:
      put_number(code_, command.reports.size());
      for (const MouseReport& report : command.reports) {
        uint64_t buttons = (report.buttons_change ? REPORT_CHANGE : 0) |
                           (report.left ? REPORT_LEFT : 0) | (report.right ? REPORT_RIGHT : 0);
        // DX 5, DY -3 with a change to left held: zigzag(5) is 10, shifted by three it is 80, and
        // the change and left bits make it 83, one byte; DY follows as 5.
        put_number(code_, zigzag(report.dx) << REPORT_BITS | buttons);
        put_number(code_, zigzag(report.dy));
      }
      break;
    case ScriptOp::key: code_.push_back(command.character); break;
    case ScriptOp::type:
    case ScriptOp::shot:
      put_number(code_, command.text.size());
      code_.insert(code_.end(), command.text.begin(), command.text.end());
      break;
    // The other ops, such as `click` and `stop`, are told in full by the head byte and the line.
    default: break;
  }
}

// Mirrors Script::add, so a change to one needs the same change in the other. The cursor points at
// its script and indexes its bytes, so the script must outlive it.
bool Script::Cursor::next(ScriptCommand& command) {
  const std::vector<uint8_t>& code = script_->code_;
  if (at_ >= code.size()) return false;
  const uint8_t head = code[at_++];
  command.op = static_cast<ScriptOp>(head & 0x0F);
  command.left = (head & FLAG_LEFT) != 0;
  command.down = (head & FLAG_DOWN) != 0;
  // The line is a running sum of the stored differences, which is why commands can only be read in
  // order from the start.
  line_ += static_cast<int>(get_number(code, at_));
  command.line = line_;
  // The caller may pass the same object for each command, so whatever the last one filled is reset
  // before this op's own fields are read.
  command.count = command.dy = 0;
  command.character = 0;
  command.text.clear();
  command.reports.clear();
  switch (command.op) {
    case ScriptOp::wait: command.count = static_cast<int64_t>(get_number(code, at_)); break;
    case ScriptOp::move:
      command.count = unzigzag(get_number(code, at_));
      command.dy = unzigzag(get_number(code, at_));
      break;
    case ScriptOp::mouse: {
      const uint64_t reports = get_number(code, at_);
      for (uint64_t i = 0; i < reports; ++i) {
        const uint64_t first = get_number(code, at_);
        MouseReport report;
        // The three button bits are shifted off before the zigzag is undone: 83 >> 3 is 10, which
        // is 5 again, and 83 & 7 leaves change and left.
        report.dx = static_cast<int32_t>(unzigzag(first >> REPORT_BITS));
        report.dy = static_cast<int32_t>(unzigzag(get_number(code, at_)));
        report.buttons_change = (first & REPORT_CHANGE) != 0;
        report.left = (first & REPORT_LEFT) != 0;
        report.right = (first & REPORT_RIGHT) != 0;
        command.reports.push_back(report);
      }
      break;
    }
    case ScriptOp::key: command.character = code[at_++]; break;
    case ScriptOp::type:
    case ScriptOp::shot: {
      const auto length = static_cast<size_t>(get_number(code, at_));
      command.text.assign(code.begin() + static_cast<long>(at_),
                          code.begin() + static_cast<long>(at_ + length));
      at_ += length;
      break;
    }
    default: break;
  }
  return true;
}

std::vector<ScriptCommand> Script::commands() const {
  std::vector<ScriptCommand> all;
  Cursor cursor = begin();
  for (ScriptCommand command; cursor.next(command);) all.push_back(command);
  return all;
}

namespace {

// ---- reading -------------------------------------------------------------------------------

// Takes a script line by line into `script`; "" while all is well, else "line N: ...".
class ScriptParser {
 public:
  // Empties the script it is given, and keeps a reference to it, so the script must live as long
  // as the parser.
  explicit ScriptParser(Script& script) : script_(script) { script_ = Script{}; }

  // Lines must come in order and without their '\n', as the count here gives the numbers in
  // messages. On a problem the script is emptied, so a caller does not see the commands read
  // before the bad line.
  std::string line(std::string text) {
    // Counted before anything else, so blank lines, comments and a recording's own lines have
    // numbers too, matching what an editor shows.
    ++number_;
    // A file with CRLF line ends would otherwise carry the '\r' into the last word or into the
    // text of `type`.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    // The recording's reader sees each line first; a line it takes is not parsed as a command,
    // even when it has no problem to report. This has to come before split_words, which would drop
    // "#:" lines as comments.
    if (std::string problem; recording_.take(text, problem)) {
      if (problem.empty()) return "";
      script_ = Script{};
      return "line " + std::to_string(number_) + ": " + problem;
    }
    std::string rest;
    std::vector<std::string> words = split_words(text, rest);
    if (words.empty()) return "";
    command_.line = number_;
    command_.count = command_.dy = 0;
    // `command_` is reused from line to line, so all its fields go back to their defaults; an `up
    // right` before would otherwise leave both flags false for a `click` or a `wait`.
    command_.left = command_.down = true;
    command_.character = 0;
    command_.text.clear();
    command_.reports.clear();
    std::string problem = parse_command(words, rest, command_);
    if (!problem.empty()) {
      script_ = Script{};
      return "line " + std::to_string(number_) + ": " + problem;
    }
    script_.add(command_);
    return "";
  }
  int number() const { return number_; }
  // After the last line: a recording's heading into the script; "" when fine, else "line N:
  // ..." with the last line's number.
  std::string end() {
    // Only the end of the input can show that a recording is incomplete, so the commands are
    // dropped even though each line was accepted.
    if (std::string problem = recording_.finish(); !problem.empty()) {
      script_ = Script{};
      return "line " + std::to_string(number_) + ": " + problem;
    }
    if (recording_.is_recording()) script_.set_recording(std::move(recording_.heading()));
    return "";
  }

 private:
  Script& script_;
  RecordingReader recording_;
  ScriptCommand command_;
  int number_ = 0;
};

}  // namespace

// The last line needs no '\n', and a '\n' at the very end adds no empty line. Empty text skips the
// loop and goes straight to parser.end(). On failure `script` is left empty.
bool parse_script(const std::string& text, Script& script, std::string& error) {
  ScriptParser parser(script);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (std::string problem = parser.line(text.substr(start, end - start)); !problem.empty()) {
      error = problem;
      return false;
    }
    start = end + 1;
  }
  if (std::string problem = parser.end(); !problem.empty()) {
    error = problem;
    return false;
  }
  return true;
}

bool load_script(const std::string& path, Script& script, std::string& error, size_t most_bytes) {
  script = Script{};
  // For failures of the file as a whole, with no line number in front. Problems found by the
  // parser are reported apart, as they turn "line N:" into "FILE:N:".
  auto refuse = [&](const std::string& why) {
    script = Script{};
    error = escaped(path) + ": " + why;
    return false;
  };
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr)
    return refuse(std::string("cannot read the script: ") + std::strerror(errno));
  struct stat status {};
  // On Linux a directory opens for reading and fails only at the first read, so it is recognised
  // here to give a clearer message.
  if (fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
    std::fclose(file);
    return refuse("a directory, not a script");
  }
  ScriptParser parser(script);
  std::string line;
  char buffer[65536];
  size_t total = 0;
  std::string problem;
  for (;;) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, file);
    if (got == 0) break;
    total += got;
    // Checked before the piece is parsed, and while reading rather than from the file's stated
    // size, so it also ends input from a device or pipe that has no size.
    if (total > most_bytes) {
      problem = "the script is larger than " + std::to_string(most_bytes) + " bytes";
      break;
    }
    for (size_t i = 0; i < got && problem.empty(); ++i) {
      if (buffer[i] != '\n') {
        // Reached when one more byte would follow a full line, so a line of exactly the bound
        // passes. The parser has counted only finished lines, hence the number plus one.
        if (line.size() == MOST_SCRIPT_LINE_BYTES) {
          problem = "line " + std::to_string(parser.number() + 1) + " is longer than " +
                    std::to_string(MOST_SCRIPT_LINE_BYTES >> 10) + " KB";
        }
        line += buffer[i];
        continue;
      }
      std::string wrong = parser.line(std::move(line));
      // A moved-from string has no promised contents, so it is emptied before the next line is
      // gathered in it.
      line.clear();
      if (!wrong.empty()) {
        // "line N: ..." becomes "FILE:N: ..."
        error = escaped(path) + ":" + wrong.substr(5);
        std::fclose(file);
        script = Script{};
        return false;
      }
    }
    if (!problem.empty()) break;
  }
  // fread returns 0 both at the end and on an error, so the two are told apart here. The error
  // number is kept before fclose, which may overwrite it.
  const bool failed = std::ferror(file) != 0;
  const int failure = errno;
  std::fclose(file);
  if (!problem.empty()) return refuse(problem);
  if (failed) return refuse(std::string("cannot read the script: ") + std::strerror(failure));
  // The last line when the file does not end in '\n'; it goes through the parser before end(),
  // which must come after every line.
  if (!line.empty()) {
    if (std::string wrong = parser.line(std::move(line)); !wrong.empty()) {
      error = escaped(path) + ":" + wrong.substr(5);
      script = Script{};
      return false;
    }
  }
  if (std::string wrong = parser.end(); !wrong.empty()) {
    error = escaped(path) + ":" + wrong.substr(5);
    script = Script{};
    return false;
  }
  return true;
}
