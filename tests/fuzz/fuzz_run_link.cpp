// Links of any content, as a stranger may send one: the decoder never crashes, refuses with
// printable words, never yields more than a recording's bound, and what it yields, packed
// again as the page packs it, decodes to the same bytes. The input is taken as a link's text
// when its first byte is odd, and otherwise as the packed payload itself, written in base64url
// by this harness, so that the inflating is reached by most inputs.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/script/run_link.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

std::string base64url(const std::string& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string text;
  uint32_t bits = 0;
  int held = 0;
  for (unsigned char c : bytes) {
    bits = (bits << 8) | c;
    held += 8;
    while (held >= 6) {
      held -= 6;
      text += alphabet[(bits >> held) & 63];
    }
  }
  if (held > 0) text += alphabet[(bits << (6 - held)) & 63];
  return text;
}

// Raw DEFLATE, as the page's CompressionStream('deflate-raw') makes it.
std::string deflated(const std::string& bytes) {
  z_stream stream{};
  check(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) ==
        Z_OK);
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  check(deflate(&stream, Z_FINISH) == Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string text = (data[0] & 1) != 0 ? rest
                                              : "https://example.org/#run=" + base64url(rest);
  std::string recording;
  std::string error;
  if (!decode_run_link(text, recording, error)) {
    check(recording.empty() && !error.empty());
    for (char c : error) check(static_cast<uint8_t>(c) >= 0x20 && static_cast<uint8_t>(c) < 0x7F);
    return 0;
  }
  check(is_run_link(text));
  check(recording.size() <= RUN_LINK_MOST_RECORDING);
  std::string again;
  check(decode_run_link("#run=" + base64url(deflated(recording)), again, error));
  check(again == recording);
  return 0;
}
