// The recorder: the machine's input state before and after each of the host's hooks, and
// the script text written from the differences.
#include "host/script/record.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/input/key_codes.h"

namespace {

constexpr int BUFFER_SIZE = 16;

bool matrix_bit(const uint8_t* matrix, uint8_t code) {
  return (matrix[(code >> 3) & 0x0F] >> (code & 7)) & 1;
}

void clear_matrix_bit(uint8_t* matrix, uint8_t code) {
  uint8_t& group = matrix[(code >> 3) & 0x0F];
  group = static_cast<uint8_t>(group & ~(1u << (code & 7)));
}

// The name `key` takes for a character, or "" when `key` cannot strike it.
std::string key_name(uint8_t character) {
  if (character == CHAR_ESC) return "ESC";
  if (character == CHAR_RETURN) return "RETURN";
  if (character == CHAR_SPACE) return "SPACE";
  if (character > 0x20 && character < 0x7F) return std::string(1, static_cast<char>(character));
  return "";
}

std::string two_digit_hex(uint8_t value) {
  const char* digits = "0123456789ABCDEF";
  return std::string{digits[value >> 4], digits[value & 15]};
}

// An argument as a shell takes it back, on one line whatever it holds, so that the heading
// stays a comment: bare when it is plain, else in single quotes, and in $'...' with its
// control bytes and any byte outside ASCII escaped when it has any.
// MENDED M22: the arguments went into the heading raw, so one with a line break turned the rest
// of it into commands and the recording failed to replay.
std::string shell_word(const std::string& word) {
  auto plain = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != '\0' && std::strchr("_-+=.,/:@%", c) != nullptr);
  };
  auto printable = [](char c) { return c >= 0x20 && c <= 0x7E; };
  bool all_plain = !word.empty(), all_printable = true;
  for (char c : word) {
    all_plain = all_plain && plain(c);
    all_printable = all_printable && printable(c);
  }
  if (all_plain) return word;
  std::string text;
  if (all_printable) {
    text = "'";
    for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
  }
  text = "$'";
  for (char c : word) {
    if (c == '\\' || c == '\'') {
      text += '\\';
      text += c;
    } else if (printable(c)) {
      text += c;
    } else if (c == '\n') {
      text += "\\n";
    } else {
      text += "\\x" + two_digit_hex(static_cast<uint8_t>(c));
    }
  }
  return text + "'";
}

// A count as a report holds it; the machine keeps far less pending, so no run comes near.
int32_t report_counts(int64_t counts) {
  if (counts > MOST_REPORT_COUNTS) return static_cast<int32_t>(MOST_REPORT_COUNTS);
  if (counts < -MOST_REPORT_COUNTS) return static_cast<int32_t>(-MOST_REPORT_COUNTS);
  return static_cast<int32_t>(counts);
}

}  // namespace

InputState InputState::of_machine() {
  const Pc98State& m = pc98();
  InputState state;
  state.pending_x = m.mouse.pending_x;
  state.pending_y = m.mouse.pending_y;
  state.left = m.mouse.left;
  state.right = m.mouse.right;
  std::memcpy(state.buffer, m.keyboard.buffer, sizeof state.buffer);
  state.head = m.keyboard.head;
  state.count = m.keyboard.count;
  std::memcpy(state.matrix, m.keyboard.matrix, sizeof state.matrix);
  state.stops = m.keyboard.stops;
  state.breaks = m.keyboard.breaks;
  return state;
}

// The reports of the ticks after retrace interval_, at that retrace.
void InputScriptWriter::write_reports() {
  auto still = [](const MouseReport& r) { return r.dx == 0 && r.dy == 0 && !r.buttons_change; };
  while (!reports_.empty() && still(reports_.back())) reports_.pop_back();
  if (reports_.empty()) return;
  std::string line = "mouse";
  for (const MouseReport& report : reports_) line += " " + mouse_report_text(report);
  reports_.clear();
  command(interval_, line);
}

void InputScriptWriter::command(uint64_t retrace, const std::string& line) {
  if (!reports_.empty() && retrace > interval_) write_reports();
  wait_to(retrace);
  text_ += line + "\n";
}

// A wait longer than one `wait` takes is written as several.
void InputScriptWriter::wait_to(uint64_t retrace) {
  while (retrace > last_) {
    const uint64_t step = std::min<uint64_t>(retrace - last_, MOST_WAIT_RETRACES);
    text_ += "wait " + std::to_string(step) + "\n";
    last_ += step;
  }
}

void InputScriptWriter::note_tick(uint64_t retrace, const InputState& before,
                                  const InputState& after) {
  if (retrace != interval_) {
    write_reports();
    interval_ = retrace;
  }
  MouseReport report;
  report.dx = report_counts(int64_t{after.pending_x} - before.pending_x + carry_x_);
  report.dy = report_counts(int64_t{after.pending_y} - before.pending_y + carry_y_);
  carry_x_ = carry_y_ = 0;
  if (after.left != before.left || after.right != before.right) {
    report.buttons_change = true;
    report.left = after.left;
    report.right = after.right;
  }
  reports_.push_back(report);
}

void InputScriptWriter::note_shot(uint64_t retrace, const std::string& name) {
  command(retrace, "shot " + name);
}

void InputScriptWriter::note(uint64_t retrace, const InputState& before, const InputState& after) {
  // The interface latches nothing before the next tick: counts given now are that tick's.
  carry_x_ += int64_t{after.pending_x} - before.pending_x;
  carry_y_ += int64_t{after.pending_y} - before.pending_y;
  if (after.left != before.left) command(retrace, after.left ? "down left" : "up left");
  if (after.right != before.right) command(retrace, after.right ? "down right" : "up right");

  // Matrix keys that went down here, each to be paired with the character it typed.
  uint8_t risen[BUFFER_SIZE];
  for (int g = 0; g < BUFFER_SIZE; ++g) {
    risen[g] = static_cast<uint8_t>(after.matrix[g] & ~before.matrix[g]);
  }

  // The host only adds to the buffer; the program, which takes from it, is not running here.
  int added = after.count > before.count ? after.count - before.count : 0;
  std::string typed;  // a run of printable characters that went in without their keys
  auto end_typed = [&] {
    if (typed.empty()) return;
    command(retrace, "type " + typed);
    typed.clear();
  };
  bool esc_typed = false;
  for (int i = 0; i < added; ++i) {
    uint8_t c = after.buffer[(before.head + before.count + i) % BUFFER_SIZE];
    if (c == CHAR_ESC) {
      // ESC is kept exactly by hold and free: hold types the character and holds the key.
      end_typed();
      command(retrace, "hold ESC");
      esc_typed = true;
      continue;
    }
    KeyStroke stroke{};
    std::string name = key_name(c);
    bool struck = !name.empty() && key_stroke_for(c, stroke) && matrix_bit(risen, stroke.code) &&
                  (!stroke.shift || matrix_bit(risen, KEY_SHIFT));
    if (struck) {
      clear_matrix_bit(risen, stroke.code);
      if (stroke.shift) clear_matrix_bit(risen, KEY_SHIFT);
      end_typed();
      command(retrace, "key " + name);
    } else if (c >= 0x20 && c <= 0x7E) {
      typed += static_cast<char>(c);
    } else if (c == CHAR_RETURN) {
      end_typed();
      command(retrace, "key RETURN");
    } else {
      end_typed();
      command(retrace, "key SPACE  # in place of character " + two_digit_hex(c) + "h");
    }
  }
  end_typed();

  bool esc_before = matrix_bit(before.matrix, KEY_ESC);
  bool esc_after = matrix_bit(after.matrix, KEY_ESC);
  // ESC held without its character reaching the buffer (a full buffer): hold drops its
  // character alike.
  if (esc_after && !esc_before && !esc_typed) command(retrace, "hold ESC");
  if (!esc_after && (esc_before || esc_typed)) command(retrace, "free ESC");
  for (uint32_t n = before.stops; n != after.stops; ++n) command(retrace, "stop");
  for (uint32_t n = before.breaks; n != after.breaks; ++n) command(retrace, "ctrl-c");
}

void InputScriptWriter::finish(uint64_t retraces, int status) {
  if (carry_x_ != 0 || carry_y_ != 0) {
    if (retraces != interval_) write_reports();
    interval_ = retraces;
    reports_.push_back(MouseReport{report_counts(carry_x_), report_counts(carry_y_)});
    carry_x_ = carry_y_ = 0;
  }
  write_reports();
  if (status == MACHINE_OFF) {
    wait_to(retraces);
    text_ += "quit\n";
  } else {
    // The program ended between this retrace and the next, as its replay does: the replay's
    // script lasts past it.
    wait_to(retraces + 1);
    text_ += "# the program ended after " + std::to_string(retraces) + " retraces with status " +
             std::to_string(status) + "\n";
  }
  last_ = retraces;
}

std::string InputScriptWriter::take() {
  std::string text;
  text.swap(text_);
  return text;
}

RecordingHooks::~RecordingHooks() {
  if (file_ != nullptr) std::fclose(file_);
}

bool RecordingHooks::open(const std::string& path, const HostOptions& options,
                          std::string& problem) {
  if (!path.empty()) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
      problem = "--record: cannot create '" + path + "': " + std::strerror(errno);
      return false;
    }
  }
  char date[16];
  std::snprintf(date, sizeof date, "%04u-%02u-%02u", static_cast<unsigned>(options.date.year),
                static_cast<unsigned>(options.date.month), static_cast<unsigned>(options.date.day));
  char refresh[32];
  std::snprintf(refresh, sizeof refresh, "%g", options.refresh_hz);
  std::string heading = "# talmorix input, as the machine took it in tick by tick and retrace by\n"
                        "# retrace; replay with\n"
                        "#   talmorix --headless --script FILE --date " + std::string(date) +
                        " --memory " + std::to_string(options.memory_kb) + " --refresh " +
                        refresh;
  if (!options.game_arguments.empty()) {
    heading += " --";
    for (const std::string& argument : options.game_arguments)
      heading += " " + shell_word(argument);
  }
  heading += "\n";
  std::string program = options_version();
  while (!program.empty() && program.back() == '\n') program.pop_back();
  heading += recording_opening_lines(program, options.date, options.memory_kb, options.refresh_hz,
                                     options.game_arguments);
  path_ = path;
  opened_ = true;
  files_ = std::make_unique<RunFiles>(shipped_,
                                      [this](const std::string& name) { races_.note_file(name); });
  files_->watch();
  write(heading);
  if (write_error_ != 0) {
    problem = "--record: cannot write '" + path + "': " + std::strerror(write_error_);
    std::fclose(file_);
    file_ = nullptr;
    if (keeper_ == nullptr) files_.reset();
    return false;
  }
  return true;
}

void RecordingHooks::write(const std::string& text) {
  if (!opened_ || text.empty()) return;
  if (keeper_ != nullptr) kept_ += text;
  if (file_ == nullptr) return;
  // Line by line, so that a run that is killed keeps its recording up to that moment.
  if ((std::fputs(text.c_str(), file_) < 0 || std::fflush(file_) != 0) && write_error_ == 0) {
    write_error_ = errno != 0 ? errno : EIO;
  }
}

void RecordingHooks::flush() { write(writer_.take()); }

void RecordingHooks::watch(const std::function<void()>& give_input) {
  InputState before = InputState::of_machine();
  give_input();
  writer_.note(machine_retraces(), before, InputState::of_machine());
  flush();
}

void RecordingHooks::note_shot(const std::string& name) {
  if (recording()) writer_.note_shot(machine_retraces(), name);
}

void RecordingHooks::write_run_lines() {
  if (files_ == nullptr) return;
  std::string lines;
  for (const RecordedFile& file : files_->take()) lines += recorded_file_lines(file);
  const std::vector<RaceClaim> claims = races_.take();
  for (const RaceClaim& claim : claims) lines += race_claim_line(claim);
  for (const std::string& problem : files_->take_problems()) {
    std::fprintf(stderr, "talmorix: %s: %s\n", file_ != nullptr ? "--record" : "the kept runs",
                 problem.c_str());
  }
  write(lines);
  if (keeper_ == nullptr) return;
  for (const RaceClaim& claim : claims) keeper_->race_ended(claim, [this] { return ended_here(); });
}

// The replay of the recording ended here switches the machine off at this retrace, where the
// run's last race has just been seen.
std::string RecordingHooks::ended_here() const {
  InputScriptWriter rest = writer_;
  rest.finish(machine_retraces(), MACHINE_OFF);
  return kept_ + rest.take() + recording_end_line(MACHINE_OFF, machine_retraces());
}

void RecordingHooks::on_retrace(uint64_t k) {
  InputState before = InputState::of_machine();
  inner_->on_retrace(k);
  writer_.note(k, before, InputState::of_machine());
  flush();
  if (recording()) {
    races_.look();
    write_run_lines();
  }
}

void RecordingHooks::on_mouse_tick(uint64_t j) {
  InputState before = InputState::of_machine();
  inner_->on_mouse_tick(j);
  writer_.note_tick(machine_retraces(), before, InputState::of_machine());
}

// A host gives no input while the machine sleeps: it keeps what comes for the next tick or
// retrace, so that the program takes it in at a moment a replay has as well.
void RecordingHooks::wait_until(double t) { inner_->wait_until(t); }

bool RecordingHooks::finish(int status, std::string& problem) {
  writer_.finish(machine_retraces(), status);
  flush();
  if (file_ == nullptr) {
    files_.reset();
    return true;
  }
  races_.finish();
  write_run_lines();
  files_.reset();
  write(recording_end_line(status, machine_retraces()));
  if (std::fclose(file_) != 0 && write_error_ == 0) write_error_ = errno != 0 ? errno : EIO;
  file_ = nullptr;
  if (write_error_ == 0) return true;
  problem = "--record: the recording in '" + path_ +
            "' is not whole: " + std::strerror(write_error_);
  return false;
}

bool hooks_for_run(const HostOptions& options, HostHooks* inner, RecordingHooks& recorder,
                   HostHooks*& hooks) {
  hooks = inner;
  recorder.set_inner(inner);
  if (options.record.empty() && !recorder.keeps_runs()) return true;
  std::string problem;
  if (!recorder.open(options.record, options, problem)) {
    std::fprintf(stderr, "talmorix: %s\n", problem.c_str());
    return false;
  }
  hooks = &recorder;
  return true;
}
