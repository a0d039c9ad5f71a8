// A run's link as the page makes it: the good one read whole in each of its forms, and every
// kind of damage refused with its reason, the bounds the page keeps held to the byte.
#include "host/script/run_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/link_payload.h"

namespace {

// Made once with Python's zlib (raw DEFLATE, wbits -15) and base64url without padding, the
// way the page's CompressionStream('deflate-raw') makes it.
const std::string GoodPayload =
    "U7ZSKEpNzi9KycxLVzBUsC1JzMnNL8qsUDUyMNQz0DPgKk_MLFEwM-BKzslMzlbISU0r4SoszSzhAgA";
const std::string GoodRecording = "#: recording 1 =talmorix%201.0.0\nwait 60\nclick left\nquit\n";

// `size` zero bytes as a payload, compressed here (zeros pack a thousand to one).
std::string zeros_payload(size_t size) { return link_payload(std::string(size, '\0')); }

TEST(RunLink, EveryFormOfTheLinkGivesTheRecordingWhole) {
  for (const std::string& link :
       {"#run=" + GoodPayload, "https://example.org/talmorix/index.html#run=" + GoodPayload,
        "file:///home/a/site/index.html#run=" + GoodPayload, "  #run=" + GoodPayload + "\n"}) {
    EXPECT_TRUE(is_run_link(link)) << link;
    std::string recording, error;
    ASSERT_TRUE(decode_run_link(link, recording, error)) << link << ": " << error;
    EXPECT_EQ(recording, GoodRecording);
  }
  // A recording's own text is no link, nor is a course's link or an address without a run.
  for (const std::string& text :
       {GoodRecording, "#course=" + GoodPayload, std::string("https://example.org/index.html"),
        "run=" + GoodPayload, std::string("index.html#run=") + GoodPayload}) {
    EXPECT_FALSE(is_run_link(text)) << text;
  }
}

TEST(RunLink, ADamagedLinkIsRefusedWithItsReason) {
  const struct {
    const char* what;
    std::string payload;
    const char* reason;
  } Cases[] = {
      {"empty", "", "the link is damaged: it carries nothing"},
      {"a character outside base64url", GoodPayload.substr(0, 20) + "+" + GoodPayload.substr(21),
       "the link is damaged: its payload is not base64url"},
      {"padding", GoodPayload + "=", "the link is damaged: its payload is not base64url"},
      {"one character over a group", GoodPayload.substr(0, 77),
       "the link is damaged: its payload is not base64url"},
      {"cut short", GoodPayload.substr(0, 60), "the link is damaged: its payload does not inflate"},
      {"bytes after the stream", GoodPayload + "AAAA",
       "the link is damaged: its payload does not inflate"},
      {"no stream", "AAAA", "the link is damaged: its payload does not inflate"},
      {"too long", std::string(RUN_LINK_MOST_PAYLOAD + 1, 'A'),
       "the link is too long (2097153 characters)"},
      {"inflates past the bound", zeros_payload(RUN_LINK_MOST_RECORDING + 1),
       "the link's file is larger than 9437184 bytes"},
  };
  for (const auto& damaged : Cases) {
    std::string recording = "left over", error;
    EXPECT_FALSE(decode_run_link("#run=" + damaged.payload, recording, error)) << damaged.what;
    EXPECT_EQ(error, damaged.reason) << damaged.what;
    EXPECT_TRUE(recording.empty()) << damaged.what;
  }
}

TEST(RunLink, TheBoundsLetThroughWhatTheyBound) {
  // As long and as large as the page allows: read.
  std::string recording, error;
  EXPECT_TRUE(decode_run_link("#run=" + zeros_payload(RUN_LINK_MOST_RECORDING), recording, error))
      << error;
  EXPECT_EQ(recording.size(), RUN_LINK_MOST_RECORDING);
  // A payload at the length bound is decoded (and found damaged), not refused as too long.
  EXPECT_FALSE(decode_run_link("#run=" + std::string(RUN_LINK_MOST_PAYLOAD, 'A'), recording,
                               error));
  EXPECT_EQ(error, "the link is damaged: its payload does not inflate");
}

// A file given to --watch is read as a link only while it is small enough to be one: an
// endless one is read to that bound, then refused by the recording's reader at its own.
TEST(RunLink, AWatchedFileOfAnySizeIsReadOnlyToABound) {
  Script script;
  std::string error;
  EXPECT_FALSE(load_watched_run("/dev/zero", script, error));
  EXPECT_EQ(error.rfind("/dev/zero: line 1 is longer than", 0), 0U) << error;
}

}  // namespace
