// The "#:" lines of a recording: written from the run's facts and read back under bounds.
#include "host/script/recording_heading.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/options/escaped_text.h"
#include "platform/dos/drive.h"

namespace {

// Turns the facts of a run into "#:" lines and reads such lines back into a heading, refusing what
// breaks the form or a bound. The writing functions keep no state: each returns whole lines, with
// free text packed into single words so that a line can be split at blanks again. The reader is
// fed line by line through take(), which passes each "#:" line to take_directive(). That function
// fills the heading and tracks how many bytes of a carried file are still due. The `recording`
// line has to come first and nothing may follow `end`; finish() is called after the last line to
// find what is still lacking.
constexpr const char* MARK = "#:";
constexpr size_t MOST_TEXT_BYTES = 256;  // a name, a title, a date, an argument, the program
constexpr size_t MOST_GAME_ARGUMENTS = 64;

// ---- words --------------------------------------------------------------------------------

// A text as one word: "=" and the bytes, each outside printable ASCII, a blank or '%' as %HH.
std::string text_word(const std::string& text) {
  static const char Digits[] = "0123456789ABCDEF";
  // The leading "=" keeps an empty text a word of its own, which split() would otherwise lose. "A
  // b%" becomes "=A%20b%25".
  std::string word = "=";
  for (char c : text) {
    // Through uint8_t a byte above 0x7F stays positive, so the comparisons and the two digit
    // lookups below work whether or not char is signed.
    const auto byte = static_cast<uint8_t>(c);
    if (byte > 0x20 && byte < 0x7F && c != '%') {
      word += c;
    } else {
      word += '%';
      word += Digits[byte >> 4];
      word += Digits[byte & 15];
    }
  }
  return word;
}

// Undoes text_word(). Only upper-case hex digits are taken after '%', and the length bound applies
// to the decoded bytes, not to the longer escaped word. On false, `text` may hold a part of the
// result.
bool parse_text_word(const std::string& word, std::string& text) {
  if (word.empty() || word[0] != '=') return false;
  auto value = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  text.clear();
  for (size_t i = 1; i < word.size(); ++i) {
    if (word[i] != '%') {
      text += word[i];
      continue;
    }
    // Both digits must lie inside the word: in "=%4" i is 1 and the size 3, so the word is refused
    // before word[3] is read as a digit.
    if (i + 2 >= word.size()) return false;
    const int high = value(word[i + 1]), low = value(word[i + 2]);
    if (high < 0 || low < 0) return false;
    text += static_cast<char>(high << 4 | low);
    i += 2;
  }
  return text.size() <= MOST_TEXT_BYTES;
}

// Decimal digits only, from 0 to `most` inclusive; `value` is left alone on failure. Twenty digits
// are enough for the largest 64-bit number.
bool parse_unsigned(const std::string& text, uint64_t most, uint64_t& value) {
  if (text.empty() || text.size() > 20) return false;
  // strtoull itself would accept leading blanks and a sign, even a minus that wraps round, so
  // everything but digits is turned away first.
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  // strtoull reports overflow only through errno, which it does not clear on success. A
  // twenty-digit number above the 64-bit range is caught this way.
  errno = 0;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed > most) return false;
  value = parsed;
  return true;
}

// The shortest decimal that reads back to the same double.
std::string exact_real(double value) {
  char text[40];
  // 59.9 is done at 6 digits, while a third needs 16. Seventeen significant digits identify any
  // IEEE double, so the last try is good for every finite value.
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

// Runs of blanks and tabs count as one separator and give no empty words, so a blank line yields
// an empty list.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// ---- base64 -------------------------------------------------------------------------------

const char Base64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string to_base64(const std::string& bytes) {
  std::string text;
  // Three bytes make one 24-bit group, written as four characters of 6 bits. A short last group is
  // filled with zero bits and padded: "AB" gives "QUI=". Empty input gives empty text.
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
    if (i + 1 < bytes.size())
      group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 2]);
    text += Base64[group >> 18 & 63];
    text += Base64[group >> 12 & 63];
    text += i + 1 < bytes.size() ? Base64[group >> 6 & 63] : '=';
    text += i + 2 < bytes.size() ? Base64[group & 63] : '=';
  }
  return text;
}

// Strict: whole groups of four, padding only at the end, no other byte.
bool from_base64(const std::string& text, std::string& bytes) {
  if (text.empty() || text.size() % 4 != 0) return false;
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding is counted in the last group only; an '=' in an earlier group fails in value()
    // below.
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    // One '=' in the third place with another character after it, as in "QU=I", is not padding at
    // the end.
    if (pad == 1 && text[i + 2] == '=') return false;
    uint32_t group = 0;
    for (int j = 0; j < 4 - pad; ++j) {
      const int v = value(text[i + static_cast<size_t>(j)]);
      if (v < 0) return false;
      // The four characters go to bits 18, 12, 6 and 0. For "QUI=" the values 16, 20 and 8 give
      // 0x414200, of which the top two bytes, "AB", are kept.
      group |= static_cast<uint32_t>(v) << (18 - 6 * j);
    }
    bytes += static_cast<char>(group >> 16);
    if (pad < 2) bytes += static_cast<char>(group >> 8 & 0xFF);
    if (pad < 1) bytes += static_cast<char>(group & 0xFF);
  }
  return true;
}

// M:SS.HH, as a claim writes a time.
std::string claim_time(uint32_t hundredths) {
  // 8345 hundredths are 1 minute, 83 % 60 = 23 seconds and 45 hundredths: "1:23.45".
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u.%02u", hundredths / 6000, hundredths / 100 % 60,
                hundredths % 100);
  return text;
}

bool parse_claim_time(const std::string& text, uint32_t& hundredths) {
  const size_t colon = text.find(':'), dot = text.find('.');
  // The fields have fixed widths after the colon: in "1:23.45" the colon is at 1, the dot at 4 and
  // the size 7. A missing dot is npos and fails the comparison too. This also makes the substr
  // calls below stay within the text.
  if (colon == std::string::npos || dot != colon + 3 || text.size() != dot + 3) return false;
  uint64_t minutes = 0, seconds = 0, parts = 0;
  // With at most 9999 minutes the sum is at most 59,999,999, which fits the 32-bit result.
  if (!parse_unsigned(text.substr(0, colon), 9999, minutes) ||
      !parse_unsigned(text.substr(colon + 1, 2), 59, seconds) ||
      !parse_unsigned(text.substr(dot + 1, 2), 99, parts)) {
    return false;
  }
  hundredths = static_cast<uint32_t>(minutes * 6000 + seconds * 100 + parts);
  return true;
}

}  // namespace

bool recordable_file_name(const std::string& name, std::string& folded) {
  // Twelve characters hold an 8.3 name with its dot. Separators and a drive colon are refused, so
  // the name cannot lead into another directory.
  if (name.empty() || name.size() > 12 || name.find_first_of("\\/:") != std::string::npos) {
    return false;
  }
  return drive_memory_key(name.c_str(), &folded) && folded.find('\\') == std::string::npos &&
         !folded.empty();
}

// Splits the time as claim_time() does but sets it with prime marks: 8345 becomes 1′23″45.
// parse_claim_time() does not read this form.
std::string ranking_time_text(uint32_t hundredths) {
  char text[48];
  std::snprintf(text, sizeof text, "%u\u2032%02u\u2033%02u", hundredths / 6000,
                hundredths / 100 % 60, hundredths % 100);
  return text;
}

std::string recording_opening_lines(const std::string& program, const DosDate& date,
                                    unsigned memory_kb, double refresh_hz,
                                    const std::vector<std::string>& game_arguments) {
  char day[16];
  std::snprintf(day, sizeof day, "%04u-%02u-%02u", static_cast<unsigned>(date.year),
                static_cast<unsigned>(date.month), static_cast<unsigned>(date.day));
  // This line has to stay first, because the reader takes "#:" lines before it for plain comments.
  std::string text = std::string(MARK) + " recording " + std::to_string(RECORDING_FORMAT) + " " +
                     text_word(program) + "\n";
  text += std::string(MARK) + " options date " + day + " memory " + std::to_string(memory_kb) +
          " refresh " + exact_real(refresh_hz) + "\n";
  // A line for each argument keeps their number and order, and an empty argument survives as a
  // bare "=".
  for (const std::string& argument : game_arguments) {
    text += std::string(MARK) + " argument " + text_word(argument) + "\n";
  }
  return text;
}

std::string recorded_file_lines(const RecordedFile& file) {
  if (!file.carried)
    return std::string(MARK) + " file " + file.name + " " + digest_hex(file.digest) + "\n";
  // The size goes ahead of the data so that the reader knows when the file is complete. An empty
  // file gets no data lines at all.
  std::string text = std::string(MARK) + " carry " + file.name + " " + digest_hex(file.digest) +
                     " " + std::to_string(file.contents.size()) + "\n";
  // Every line but the last carries exactly CARRIED_BYTES_A_LINE bytes, which the reader insists
  // on. A file five bytes longer than that makes two lines, the second of five bytes.
  for (size_t at = 0; at < file.contents.size(); at += CARRIED_BYTES_A_LINE) {
    text += std::string(MARK) + " data " +
            to_base64(file.contents.substr(at, CARRIED_BYTES_A_LINE)) + "\n";
  }
  return text;
}

std::string race_claim_line(const RaceClaim& claim) {
  std::string line = std::string(MARK) + " race " + (claim.finished ? "finished " : "aborted ") +
                     claim.course;
  // An aborted race ends after its course. The reader counts the words, so a field added here must
  // be added to its check as well.
  if (claim.finished) {
    line += " " + claim_time(claim.hundredths) + " " + std::to_string(claim.rank) + " " +
            text_word(claim.name) + " " + text_word(claim.date) + " " + text_word(claim.title);
  }
  return line + "\n";
}

std::string recording_end_line(int status, uint64_t retraces) {
  return std::string(MARK) + " end " + std::to_string(status) + " " + std::to_string(retraces) +
         "\n";
}

// The result tells whether the line belongs to the recording, not whether it is good. On true,
// `problem` is empty for an accepted line and otherwise gives the reason; on false it is left
// unchanged.
bool RecordingReader::take(const std::string& line, std::string& problem) {
  if (line.size() < 2 || line[0] != '#' || line[1] != ':') return false;
  std::string text = line;
  if (!text.empty() && text.back() == '\r') text.pop_back();
  // Cutting off the mark before the split makes "#:race" and "#: race" the same.
  const std::vector<std::string> words = split(text.substr(2));
  // Before the recording's first line, "#:" is a comment as it always was.
  if (!opened_ && (words.empty() || words[0] != "recording")) return false;
  problem = words.empty() ? "an empty recording line" : take_directive(words);
  return true;
}

// Returns "" when the line was accepted. Some checks come after the heading has been changed, so
// after a reason is returned the heading may hold part of the refused record.
std::string RecordingReader::take_directive(const std::vector<std::string>& words) {
  const std::string& what = words[0];
  const size_t count = words.size() - 1;
  auto usage = [&](const char* form) { return "a damaged recording line: " + what + " " + form; };
  if (heading_.ended) return "a recording line after `#: end`";
  // While bytes are due only `data` may come, which ensures that the last entry of heading_.files
  // is the file being filled.
  if (carry_left_ > 0 && what != "data") return "a carried file is cut short";

  if (what == "recording") {
    uint64_t format = 0;
    if (opened_) return "a second `#: recording` line";
    if (count != 2 || !parse_unsigned(words[1], 1000, format)) return usage("FORMAT =PROGRAM");
    if (format != RECORDING_FORMAT) {
      return "a recording of format " + std::to_string(format) + ", which this program cannot read";
    }
    if (!parse_text_word(words[2], heading_.program)) return usage("FORMAT =PROGRAM");
    // Set only once the whole line has passed: after a refused opening line, later "#:" lines are
    // still treated as comments.
    opened_ = true;
  } else if (what == "options") {
    uint64_t memory = 0;
    double refresh = 0;
    char* end = nullptr;
    if (heading_.has_options || count != 6 || words[1] != "date" || words[3] != "memory" ||
        words[5] != "refresh") {
      return usage("date YYYY-MM-DD memory KB refresh HZ");
    }
    const std::string& day = words[2];
    uint64_t year = 0, month = 0, date = 0;
    // The length and dash tests come first so that each substr below has its full width.
    // Single-digit months and days therefore need their leading zero.
    if (day.size() != 10 || day[4] != '-' || day[7] != '-' ||
        !parse_unsigned(day.substr(0, 4), 2099, year) || year < 1980 ||
        !parse_unsigned(day.substr(5, 2), 12, month) || month < 1 ||
        !parse_unsigned(day.substr(8, 2), 31, date) || date < 1 ||
        !parse_unsigned(words[4], 640, memory)) {
      return usage("date YYYY-MM-DD memory KB refresh HZ");
    }
    refresh = std::strtod(words[6].c_str(), &end);
    // strtod also accepts "inf" and "nan" and stops quietly at trailing text, so the end pointer
    // and isfinite are both needed beside the range.
    if (end == words[6].c_str() || *end != '\0' || !std::isfinite(refresh) || refresh < 10 ||
        refresh > 500) {
      return usage("date YYYY-MM-DD memory KB refresh HZ");
    }
    heading_.has_options = true;
    heading_.date = DosDate{static_cast<uint16_t>(year), static_cast<uint8_t>(month),
                            static_cast<uint8_t>(date)};
    heading_.memory_kb = static_cast<unsigned>(memory);
    heading_.refresh_hz = refresh;
  } else if (what == "argument") {
    std::string argument;
    if (count != 1 || !parse_text_word(words[1], argument)) return usage("=TEXT");
    if (heading_.game_arguments.size() == MOST_GAME_ARGUMENTS) return "too many game arguments";
    heading_.game_arguments.push_back(argument);
  } else if (what == "file" || what == "carry") {
    RecordedFile file;
    uint64_t size = 0;
    const bool carry = what == "carry";
    // The name must already be in its folded form. That makes the plain comparison in the loop
    // below enough to find duplicates.
    if (count != (carry ? 3u : 2u) || !recordable_file_name(words[1], file.name) ||
        file.name != words[1] || !parse_digest_hex(words[2], file.digest) ||
        (carry && !parse_unsigned(words[3], MOST_CARRIED_BYTES, size))) {
      return usage(carry ? "NAME SHA256 SIZE" : "NAME SHA256");
    }
    if (heading_.files.size() == MOST_RECORDED_FILES) return "too many recorded files";
    for (const RecordedFile& other : heading_.files) {
      if (other.name == file.name) return "the file " + escaped(file.name) + " is named twice";
    }
    // Checked on the announced size, before any of the data is read. The total was within bounds
    // before and `size` is bounded too, so a file that fits exactly is still accepted.
    if (carry && carried_total_ + size > MOST_CARRIED_TOTAL) return "too many carried bytes";
    file.carried = carry;
    carried_total_ += size;
    carry_left_ = size;
    heading_.files.push_back(file);
    // A carried file of no bytes has no `data` line on which its digest could be checked, so it is
    // checked here.
    if (carry && size == 0 && sha256("") != file.digest)
      return "the carried file " + escaped(file.name) + " is damaged";
  } else if (what == "data") {
    std::string bytes;
    if (carry_left_ == 0) return "a `#: data` line without a carried file";
    // A line holds a full CARRIED_BYTES_A_LINE bytes or exactly what is left, and never more than
    // is left. A short line in the middle of a file is refused.
    if (count != 1 || !from_base64(words[1], bytes) || bytes.size() > carry_left_ ||
        (bytes.size() != CARRIED_BYTES_A_LINE && bytes.size() != carry_left_)) {
      return usage("BASE64");
    }
    RecordedFile& file = heading_.files.back();
    file.contents += bytes;
    carry_left_ -= bytes.size();
    // The digest covers the whole contents, so it can be compared only when the last byte is in.
    if (carry_left_ == 0 && sha256(file.contents) != file.digest) {
      return "the carried file " + escaped(file.name) + " is damaged (its digest differs)";
    }
  } else if (what == "race") {
    RaceClaim claim;
    uint64_t rank = 0;
    if (heading_.claims.size() == MOST_RACE_CLAIMS) return "too many races";
    // The count is tested first because words[1] and words[2] exist only when it is at least 2.
    if (count < 2 || (words[1] != "finished" && words[1] != "aborted") ||
        !recordable_file_name(words[2], claim.course) || claim.course != words[2]) {
      return usage("finished|aborted COURSE ...");
    }
    claim.finished = words[1] == "finished";
    // The count leaves out the directive itself: outcome and course for an aborted race, and five
    // more words for a finished one.
    if (claim.finished ? count != 7 : count != 2) {
      return usage("finished COURSE M:SS.HH RANK =NAME =DATE =TITLE");
    }
    if (claim.finished &&
        (!parse_claim_time(words[3], claim.hundredths) || !parse_unsigned(words[4], 10, rank) ||
         !parse_text_word(words[5], claim.name) || !parse_text_word(words[6], claim.date) ||
         !parse_text_word(words[7], claim.title))) {
      return usage("finished COURSE M:SS.HH RANK =NAME =DATE =TITLE");
    }
    // For an aborted race nothing was parsed into `rank`, so the claim gets 0.
    claim.rank = static_cast<int>(rank);
    heading_.claims.push_back(claim);
  } else if (what == "end") {
    uint64_t status = 0, retraces = 0;
    if (count != 2 || !parse_unsigned(words[1], 255, status) ||
        !parse_unsigned(words[2], UINT64_MAX, retraces)) {
      return usage("STATUS RETRACES");
    }
    // From here on take_directive() refuses every further recording line, a second `end` included.
    heading_.ended = true;
    heading_.end_status = static_cast<int>(status);
    heading_.end_retraces = retraces;
  } else {
    return "an unknown recording line " + escaped_word(what);
  }
  return "";
}

// Call after the last line. A script that never opened a recording is fine and gives "". A missing
// `end` line is not reported here; heading_.ended tells whether one was read.
std::string RecordingReader::finish() const {
  if (!opened_) return "";
  if (carry_left_ > 0) return "a carried file is cut short";
  if (!heading_.has_options) return "the recording names no options";
  return "";
}
