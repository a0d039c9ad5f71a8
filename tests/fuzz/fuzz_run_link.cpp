// Links of any content, as a stranger may send one: the decoder never crashes, refuses with
// printable words, never yields more than a recording's bound, and what it yields, packed
// again as the page packs it, decodes to the same bytes. The input is taken as a link's text
// when its first byte is odd, and otherwise as the packed payload itself, written in base64url
// by this harness, so that the inflating is reached by most inputs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/script/run_link.h"
#include "support/link_payload.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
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
  check(decode_run_link("#run=" + link_payload(recording), again, error));
  check(again == recording);
  return 0;
}
