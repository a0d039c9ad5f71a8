// A run in a link, as the page makes it (web/link.js): an address whose fragment is
// `#run=PAYLOAD`, where PAYLOAD is the recording's bytes compressed as raw DEFLATE and written
// in base64url without padding. `talmorix --watch` takes the whole address, the fragment
// alone, or a file holding either. A link is a stranger's input: the payload's length is
// bounded before anything is decoded, its alphabet checked, and inflating stops past the
// bound of a recording, so that a small link cannot grow into a large file.
#pragma once

#include <cstddef>
#include <string>

#include "host/script/script.h"

// The bounds the page keeps: the characters of a payload, and the bytes of the recording it
// inflates to.
constexpr size_t RUN_LINK_MOST_PAYLOAD = static_cast<size_t>(2) << 20;
constexpr size_t RUN_LINK_MOST_RECORDING = static_cast<size_t>(9) << 20;

// Whether `text` (surrounding blanks aside) is a run's link: `#run=...`, or an address whose
// fragment is.
bool is_run_link(const std::string& text);

// The recording a run's link carries into `recording`; false with `error` saying why it
// cannot be read ("the link is damaged: its payload does not inflate", "the link is too long
// (N characters)").
bool decode_run_link(const std::string& text, std::string& recording, std::string& error);

// What `talmorix --watch` is given, read into `script`: a run's link, a file holding one, or a
// recording's file. False with `error` saying why: the link's damage ("the link is damaged:
// ..."), the file's ("FILE:N: what is wrong"), or that what it holds is no recording.
bool load_watched_run(const std::string& given, Script& script, std::string& error);
