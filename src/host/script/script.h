// The input script: what the host does on the player's behalf, one command a line.
//
//   wait N                      let N vertical retraces pass (the only command that takes time)
//   move DX DY                  the mouse moves DX counts right and DY down, spread over the
//                               mouse interrupts until the next command takes effect
//   mouse R R ...               what each of the next mouse interrupts is given, one report
//                               each: `DX,DY`, or `DX,DY/B` with B the buttons held from that
//                               interrupt on (`L`, `R`, `LR` or `-`); what --record writes
//   down|up left|right          a mouse button goes down or up
//   click left|right            down, and up again 4 retraces later
//   key NAME                    ESC, RETURN, SPACE or one printable character is struck
//   hold ESC / free ESC         the ESC key is held down (and types ESC) / let go
//   type TEXT                   the rest of the line enters the keyboard buffer
//   stop / ctrl-c               the STOP key / Ctrl-C
//   shot NAME                   NAME.png, NAME.tvram and NAME.txt of the screen
//   quit                        switch the machine off
//
// A line whose first word begins with '#' is a comment, and so is the rest of a line from a
// word that begins with '#' (after `type` the whole rest of the line is the text, and
// `key #` strikes the '#' key). From a line `#: recording` on, the lines that begin "#:" are
// a recording's own (recording_heading.h), read and checked as such.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/script/recording_heading.h"

enum class ScriptOp {
  wait,
  move,
  mouse,
  button,   // down or up
  click,
  key,
  hold_esc,
  free_esc,
  type,
  stop,
  ctrl_c,
  shot,
  quit,
};

// What one interrupt of the mouse interface is given: counts, and the buttons from then on.
struct MouseReport {
  int32_t dx = 0, dy = 0;
  bool buttons_change = false;  // else the buttons stay as they are
  bool left = false, right = false;
};

struct ScriptCommand {
  ScriptOp op = ScriptOp::quit;
  int line = 0;             // 1-based, for messages
  int64_t count = 0;        // wait: retraces; move: DX
  int64_t dy = 0;           // move: DY
  bool left = true;         // button, click: which button
  bool down = true;         // button: down or up
  uint8_t character = 0;    // key: the character it types
  std::string text;         // type: the characters; shot: the name
  std::vector<MouseReport> reports;  // mouse: one for each interrupt, the next one first
};

// The largest counts of a `move` (each axis), of one report of `mouse`, and the longest
// `wait`. A report takes all its counts can hold, so whatever --record writes reads back:
// the machine keeps at most 2^24 counts pending, which a report's difference stays within.
constexpr int64_t MOST_MOVE_COUNTS = 1000000;
constexpr int64_t MOST_REPORT_COUNTS = INT32_MAX;
constexpr uint64_t MOST_WAIT_RETRACES = 0xFFFFFFFF;

// The text of one report as `mouse` takes it.
std::string mouse_report_text(const MouseReport& report);

// A parsed script, held compactly: each command in a few bytes (a byte for what it is and
// its line, its numbers in as few bytes as they need, a mouse report in two or three), so
// that a recording of hours takes less memory than its file. Commands are read back in
// order through a cursor.
class Script {
 public:
  void add(const ScriptCommand& command);
  bool empty() const { return code_.empty(); }
  size_t bytes() const { return code_.size(); }

  class Cursor {
   public:
    // The next command into `command` (its text and reports replaced); false at the end.
    bool next(ScriptCommand& command);
    bool at_end() const { return at_ >= script_->code_.size(); }

   private:
    friend class Script;
    explicit Cursor(const Script* script) : script_(script) {}
    const Script* script_;
    size_t at_ = 0;
    int line_ = 0;
  };
  Cursor begin() const { return Cursor(this); }
  // Every command, read back (for tests and short scripts).
  std::vector<ScriptCommand> commands() const;

  // What a recording says of its run (nullptr for a script that is no recording); shared, so
  // that a copy of the script costs no copy of the files it carries.
  const RecordingHeading* recording() const { return recording_.get(); }
  void set_recording(RecordingHeading heading) {
    recording_ = std::make_shared<const RecordingHeading>(std::move(heading));
  }

 private:
  std::vector<uint8_t> code_;
  std::shared_ptr<const RecordingHeading> recording_;
  int last_line_ = 0;
};

// The most a script file may hold, and the longest line: a file past either is refused (a
// device that never ends, such as /dev/zero, included), before the machine starts.
constexpr size_t MOST_SCRIPT_BYTES = static_cast<size_t>(256) << 20;
constexpr size_t MOST_SCRIPT_LINE_BYTES = static_cast<size_t>(1) << 20;

// Parses the text of a script. On an error returns false with "line N: what is wrong"; a
// word of the line quoted there shows its control bytes (and any byte outside printable
// ASCII) escaped as \xHH.
bool parse_script(const std::string& text, Script& script, std::string& error);
// Reads and parses a script file line by line, as it reads it; errors as "FILE:N: what is
// wrong", or "FILE: " and why it cannot be read (a directory, a file too large, a line too
// long, a read error). `most_bytes` is the bound on the file's size.
bool load_script(const std::string& path, Script& script, std::string& error,
                 size_t most_bytes = MOST_SCRIPT_BYTES);
