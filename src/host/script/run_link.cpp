// The link's payload read with zlib: base64url by hand (the alphabet checked as it goes), then
// raw DEFLATE inflated a piece at a time, stopped as soon as it passes the bound.
#include "host/script/run_link.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <vector>

#include "host/options/escaped_text.h"

namespace {

constexpr const char* RUN_FRAGMENT = "#run=";

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Where the payload begins in a trimmed text, or npos when it is no run's link. An address
// has its scheme before the fragment; the fragment alone begins with it.
size_t payload_start(const std::string& text) {
  if (text.rfind(RUN_FRAGMENT, 0) == 0) return 5;
  const size_t colon = text.find("://");
  const size_t hash = text.find('#');
  if (colon == std::string::npos || colon == 0 || hash == std::string::npos || hash < colon) {
    return std::string::npos;
  }
  if (text.compare(hash, 5, RUN_FRAGMENT) != 0) return std::string::npos;
  return hash + 5;
}

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

// base64url without padding; false for a character outside the alphabet or a length that no
// bytes make (one character over a group of four).
bool unbase64url(const std::string& text, size_t from, std::vector<uint8_t>& bytes) {
  if ((text.size() - from) % 4 == 1) return false;
  uint32_t bits = 0;
  int held = 0;
  for (size_t i = from; i < text.size(); ++i) {
    const int value = sextet(text[i]);
    if (value < 0) return false;
    bits = (bits << 6) | static_cast<uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes.push_back(static_cast<uint8_t>(bits >> held));
    }
  }
  return true;
}

enum class Inflated { whole, damaged, too_large };

Inflated inflate_raw(const std::vector<uint8_t>& packed, std::string& out) {
  z_stream stream{};
  if (inflateInit2(&stream, -15) != Z_OK) return Inflated::damaged;
  stream.next_in = const_cast<Bytef*>(packed.data());
  stream.avail_in = static_cast<uInt>(packed.size());
  std::array<unsigned char, 64 * 1024> piece{};
  Inflated result = Inflated::damaged;
  for (;;) {
    stream.next_out = piece.data();
    stream.avail_out = static_cast<uInt>(piece.size());
    const int status = inflate(&stream, Z_NO_FLUSH);
    const size_t made = piece.size() - stream.avail_out;
    if (out.size() + made > RUN_LINK_MOST_RECORDING) {
      result = Inflated::too_large;
      break;
    }
    out.append(reinterpret_cast<const char*>(piece.data()), made);
    if (status == Z_STREAM_END) {
      // Bytes after the stream's end are no part of a link the page made.
      result = stream.avail_in == 0 ? Inflated::whole : Inflated::damaged;
      break;
    }
    // A stream cut short ends in want of input that is not there.
    if (status != Z_OK || (made == 0 && stream.avail_in == 0)) break;
  }
  inflateEnd(&stream);
  return result;
}

}  // namespace

bool is_run_link(const std::string& text) {
  return payload_start(trimmed(text)) != std::string::npos;
}

bool decode_run_link(const std::string& text, std::string& recording, std::string& error) {
  recording.clear();
  const std::string link = trimmed(text);
  const size_t from = payload_start(link);
  if (from == std::string::npos) {
    error = "the link is damaged: it carries no run (#run=)";
    return false;
  }
  const size_t length = link.size() - from;
  if (length > RUN_LINK_MOST_PAYLOAD) {
    error = "the link is too long (" + std::to_string(length) + " characters)";
    return false;
  }
  if (length == 0) {
    error = "the link is damaged: it carries nothing";
    return false;
  }
  std::vector<uint8_t> packed;
  if (!unbase64url(link, from, packed)) {
    error = "the link is damaged: its payload is not base64url";
    return false;
  }
  switch (inflate_raw(packed, recording)) {
    case Inflated::whole: return true;
    case Inflated::too_large:
      error = "the link's file is larger than " + std::to_string(RUN_LINK_MOST_RECORDING) +
              " bytes";
      break;
    case Inflated::damaged: error = "the link is damaged: its payload does not inflate"; break;
  }
  recording.clear();
  return false;
}

namespace {

// The text of a file small enough to be a link, or nothing: a longer file is a recording
// (or neither), which the script's reader takes line by line.
bool small_file_text(const std::string& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  constexpr size_t MOST_LINK_FILE = RUN_LINK_MOST_PAYLOAD + 64 * 1024;
  // At most one byte past the bound is read: a stranger's file may be of any size.
  text.resize(MOST_LINK_FILE + 1);
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(file.gcount()));
  if (text.size() > MOST_LINK_FILE) text.clear();
  return !text.empty();
}

}  // namespace

bool load_watched_run(const std::string& given, Script& script, std::string& error) {
  script = Script();
  std::string link;
  if (is_run_link(given)) {
    link = given;
  } else if (std::string text; small_file_text(given, text) && is_run_link(text)) {
    link = text;
  }
  if (link.empty()) {
    if (!load_script(given, script, error)) return false;
    if (script.recording() == nullptr) {
      error = escaped(given) + ": no recording (it has no \"#: recording\" line)";
      return false;
    }
    return true;
  }
  std::string recording;
  if (!decode_run_link(link, recording, error)) return false;
  std::string problem;
  if (!parse_script(recording, script, problem)) {
    error = "the link is damaged: its recording reads wrong at " + problem;
    return false;
  }
  if (script.recording() == nullptr) {
    error = "the link is damaged: it carries no recording";
    return false;
  }
  return true;
}
