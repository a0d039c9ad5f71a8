// The time from a hand's move to the screen in the window host: real pointer motion sent to a
// real window through the X server's test extension (XTest), over a scripted race, each move
// followed through the host to the present of the first picture that depends on it.
//
// The way of one move, and what each figure measures (wall time on the steady clock):
// - sent: the benchmark's thread asks the X server to move the pointer (the hand's move);
// - taken: the window takes the motion event from SDL's queue;
// - handed: the next tick of the mouse interface's clock (120 a second) hands the interface
//   the counts, and its interrupt latches them into the mouse report;
// - read: the race reads the latest report once a frame, right after the retrace k that ends
//   its wait; a report that a later tick replaces before that read never reaches the game
//   (the game's own way, kept as it was: those moves count as lost, not as late);
// - frame taken: the frame that read at retrace k draws into the hidden page, which is shown
//   from the page flip after retrace k + 1, so the picture taken at retrace k + 2 is the first
//   that depends on the move (headless runs show it: a report read at k first changes the
//   shot of k + 2);
// - presented: SDL_RenderPresent returns with that picture (or a later one) on the screen.
// The host's share is sent -> handed plus frame taken -> presented; handed -> frame taken
// is the game's own once-a-frame reading and its two pages, what the PC-9801 took as well.
// The goal: the host's share at the 99th percentile at most one retrace (17.72 ms).
//
// The race: a blank course of the benchmark's own, steered by moves of 20 counts at random
// intervals of 25..45 ms, each turning the skier back towards the fall line by what the
// game has read so far, so that the skier wiggles down the slope and never leaves it.
// It clicks and moves the pointer of its display, so it runs only on an empty one:
// ./setup.sh bench gives it an X server of its own (xvfb-run, a screen of 1280 x 1024, where
// the window opens at twice 640 x 400); without one it says so and skips.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "host/desktop/host_main.h"

#if defined(TALMORIX_HAVE_SDL) && defined(TALMORIX_HAVE_XTEST)

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "flow/program.h"
#include "host/window/window_timing.h"
#include "platform/machine.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double RETRACE_MS = 1000 / 56.42;
constexpr int MOVE_COUNTS = 20;
constexpr int GAP_MIN_MS = 25, GAP_MAX_MS = 45;
// The script: START at retrace 60, the course at 180; the race's GO! comes about 3 s later.
// The moves run from retrace SEND_FROM to SEND_TO (about 40 s), then the machine goes off.
constexpr char Script[] = "wait 60\nclick left\nwait 120\nclick left\nwait 2900\nquit\n";
constexpr uint64_t CAPTURE_AT = 30, SEND_FROM = 600, SEND_TO = 2900;
constexpr int COURSE_ROWS = 1500;  // longer than the race that the script lets run

// The data files of the build and a blank course, in a directory of the benchmark's own.
class LatencyDirectory {
 public:
  LatencyDirectory() {
    path_ = fs::temp_directory_path() / ("talmorix-latency-" + std::to_string(::getpid()));
    fs::create_directories(path_ / "config");
    for (const char* file : {"TALMORIX.FNT", "TALMORIX.C64"}) {
      fs::copy_file(fs::path(TALMORIX_DATA_DIR) / file, path_ / file,
                    fs::copy_options::overwrite_existing);
    }
    std::ofstream map(path_ / "BLANK.MAP", std::ios::binary);
    map << "BLANK RUN\r\n";
    for (int row = 0; row < COURSE_ROWS; ++row) map << std::string(40, ' ') << "\r\n";
    std::ofstream(path_ / "TALMORIX.PRF", std::ios::binary) << "BLANK.MAP\r\n";
    std::ofstream(path_ / "race.script") << Script;
  }
  ~LatencyDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string path(const char* name = "") const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// What the window told, in the order it happened.
struct Record {
  enum Kind : uint8_t { taken, handed, retrace, presented } kind;
  uint64_t number;  // the tick, the retrace, or the retrace of the picture presented
  int counts;       // taken: the motion's xrel; handed: the report's sideways counts
  bool picture;     // retrace: a new picture was taken
  Clock::time_point when;
};

class Timing : public WindowTimingObserver {
 public:
  // Room for every record of the run, so that no hook waits for the log to grow.
  Timing() { log.reserve(1 << 16); }
  void event_taken(const SDL_Event& event, TimePoint when) override {
    if (event.type == SDL_MOUSEMOTION) {
      log.push_back({Record::taken, 0, event.motion.xrel, false, when});
    }
  }
  void mouse_handed(uint64_t tick, TimePoint when) override {
    last_counts_ = pc98().mouse.pending_x;
    log.push_back({Record::handed, tick, last_counts_, false, when});
  }
  // The frame after this retrace reads the report of the last tick before it.
  void retrace_passed(uint64_t retrace, bool picture, TimePoint when) override {
    read_counts.fetch_add(last_counts_);
    retraces.store(retrace);
    log.push_back({Record::retrace, retrace, 0, picture, when});
  }
  void presented(uint64_t picture_retrace, TimePoint when) override {
    log.push_back({Record::presented, picture_retrace, 0, false, when});
  }

  std::vector<Record> log;
  std::atomic<uint64_t> retraces{0};
  std::atomic<int> read_counts{0};  // the counts the game has read, all told
  std::atomic<bool> ended{false};   // the window's run is over

 private:
  int last_counts_ = 0;
};

struct Sent {
  Clock::time_point when;
  int counts;
};

// The hand: a click into the middle of the screen (the window's) that captures the mouse,
// then the moves, each back towards the fall line by what the game has read.
void move_the_pointer(Display* display, const Timing& timing, std::vector<Sent>& sent) {
  auto wait_for_retrace = [&timing](uint64_t k) {
    while (timing.retraces.load() < k && !timing.ended.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return !timing.ended.load();
  };
  if (!wait_for_retrace(CAPTURE_AT)) return;
  const int screen = DefaultScreen(display);
  XTestFakeMotionEvent(display, screen, DisplayWidth(display, screen) / 2,
                       DisplayHeight(display, screen) / 2, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
  if (!wait_for_retrace(SEND_FROM)) return;
  const int read_before = timing.read_counts.load();
  std::mt19937 random(20261224);
  std::uniform_int_distribution<int> gap(GAP_MIN_MS, GAP_MAX_MS);
  while (timing.retraces.load() < SEND_TO && !timing.ended.load()) {
    const int heading = timing.read_counts.load() - read_before;  // from the fall line
    const int counts = heading > 0 ? -MOVE_COUNTS : MOVE_COUNTS;
    sent.push_back({Clock::now(), counts});
    XTestFakeRelativeMotionEvent(display, counts, 0, CurrentTime);
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(gap(random)));
  }
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<size_t>(std::ceil(p / 100 * static_cast<double>(values.size())));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

struct Figures {
  std::vector<double> to_sdl, to_interrupt, game_read, game, to_present, host, total;
  size_t moves = 0, lost = 0;
  std::string problem;
};

// Each move sent, followed through the window's log to its present.
Figures follow(const std::vector<Sent>& sent, const std::vector<Record>& log) {
  Figures f;
  f.moves = sent.size();
  if (sent.empty()) {
    f.problem = "no move was sent";
    return f;
  }
  // The motion events, in order, are the moves sent (those before are the pointer's way to
  // the middle of the screen); each is handed at the first tick after it was taken.
  constexpr size_t NONE = SIZE_MAX;
  std::vector<size_t> handed_at(log.size(), NONE);  // taken record -> its tick's record
  std::vector<size_t> waiting;
  std::vector<size_t> taken;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].kind == Record::taken && log[i].when >= sent.front().when) {
      taken.push_back(i);
      waiting.push_back(i);
    } else if (log[i].kind == Record::handed) {
      for (size_t w : waiting) handed_at[w] = i;
      waiting.clear();
    }
  }
  if (taken.size() != sent.size()) {
    f.problem = "the window took " + std::to_string(taken.size()) + " motion events for " +
                std::to_string(sent.size()) + " moves";
    return f;
  }
  for (size_t m = 0; m < sent.size(); ++m) {
    const Record& event = log[taken[m]];
    if (event.counts != sent[m].counts) {
      f.problem = "a motion event's counts are not the move's";
      return f;
    }
    const size_t tick = handed_at[taken[m]];
    if (tick == NONE) {
      ++f.lost;  // the run ended first
      continue;
    }
    // The report is read when the next thing to happen is a retrace, not another tick.
    size_t read = tick + 1;
    while (read < log.size() && log[read].kind != Record::handed &&
           log[read].kind != Record::retrace) {
      ++read;
    }
    if (read >= log.size() || log[read].kind != Record::retrace) {
      ++f.lost;
      continue;
    }
    const uint64_t shows_at = log[read].number + 2;
    size_t frame = read;
    while (frame < log.size() && !(log[frame].kind == Record::retrace &&
                                   log[frame].number >= shows_at && log[frame].picture)) {
      ++frame;
    }
    size_t present = frame;
    while (present < log.size() &&
           !(log[present].kind == Record::presented && log[present].number >= shows_at)) {
      ++present;
    }
    if (present >= log.size()) {
      ++f.lost;
      continue;
    }
    const Clock::time_point t_sent = sent[m].when, t_handed = log[tick].when;
    const Clock::time_point t_read = log[read].when, t_frame = log[frame].when;
    const Clock::time_point t_present = log[present].when;
    f.to_sdl.push_back(ms(event.when - t_sent));
    f.to_interrupt.push_back(ms(t_handed - t_sent));
    f.game_read.push_back(ms(t_read - t_handed));
    f.game.push_back(ms(t_frame - t_handed));
    f.to_present.push_back(ms(t_present - t_frame));
    f.host.push_back(ms(t_handed - t_sent) + ms(t_present - t_frame));
    f.total.push_back(ms(t_present - t_sent));
  }
  return f;
}

int window_run(const LatencyDirectory& directory) {
  std::vector<std::string> words{
      "talmorix", "--data",    directory.path(), "--script", directory.path("race.script"),
      "--date",   "2026-12-24"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return host_main(static_cast<int>(words.size()), argv.data(), talmorix_main);
}

void BM_WindowLatency(benchmark::State& state) {
  const char* display_name = std::getenv("DISPLAY");
  if (display_name == nullptr || display_name[0] == '\0') {
    state.SkipWithError("no X display: ./setup.sh bench runs it under xvfb-run (package xvfb)");
    return;
  }
  Display* display = XOpenDisplay(nullptr);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (display == nullptr ||
      !XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    if (display != nullptr) XCloseDisplay(display);
    state.SkipWithError("the X display does not answer, or has no XTest extension");
    return;
  }
  // A display with windows on it is someone's desktop, whose pointer this must not take.
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int windows = 0;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &windows);
  if (children != nullptr) XFree(children);
  if (windows != 0) {
    XCloseDisplay(display);
    state.SkipWithError("the display has windows: run it on one of its own (xvfb-run -a)");
    return;
  }
  const LatencyDirectory directory;
  // The player's own settings file stays out of the measurement.
  setenv("XDG_CONFIG_HOME", directory.path("config").c_str(), 1);
  double load = 0;
  getloadavg(&load, 1);
  Figures figures;
  for (auto _ : state) {
    Timing timing;
    std::vector<Sent> sent;
    set_window_timing_observer(&timing);
    std::thread hand(move_the_pointer, display, std::cref(timing), std::ref(sent));
    const auto start = Clock::now();
    const int status = window_run(directory);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    set_window_timing_observer(nullptr);
    timing.ended.store(true);
    hand.join();
    if (status != MACHINE_OFF) {
      state.SkipWithError("the window did not run through the script");
      break;
    }
    figures = follow(sent, timing.log);
  }
  XCloseDisplay(display);
  if (!figures.problem.empty()) {
    state.SkipWithError(figures.problem.c_str());
    return;
  }
  auto both = [&state](const char* name, const std::vector<double>& values) {
    state.counters[std::string(name) + "_p50_ms"] = percentile(values, 50);
    state.counters[std::string(name) + "_p99_ms"] = percentile(values, 99);
  };
  // The move sent -> taken from SDL's queue -> handed to the interface, the frame taken ->
  // presented, the host's share (the sum of the two), and beside it the game's own: the wait
  // for the frame that reads the report, and the report's interrupt -> its frame taken.
  both("event_to_sdl", figures.to_sdl);
  both("event_to_interrupt", figures.to_interrupt);
  both("frame_to_present", figures.to_present);
  both("host", figures.host);
  both("game_read", figures.game_read);
  both("game", figures.game);
  both("total", figures.total);
  const double host_p99 = percentile(figures.host, 99);
  state.counters["goal_host_p99_ms"] = RETRACE_MS;
  state.counters["goal_met"] = host_p99 <= RETRACE_MS ? 1 : 0;
  state.counters["moves"] = static_cast<double>(figures.moves);
  state.counters["followed"] = static_cast<double>(figures.host.size());
  state.counters["lost_pct"] = figures.moves > 0 ? 100.0 * static_cast<double>(figures.lost) /
                                                       static_cast<double>(figures.moves)
                                                 : 0;
  state.counters["load_1min"] = load;
}
BENCHMARK(BM_WindowLatency)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

#else

namespace {

void BM_WindowLatency(benchmark::State& state) {
  state.SkipWithError("built without SDL2 or XTest (Debian packages libsdl2-dev, libxtst-dev)");
  for (auto _ : state) {
  }
}
BENCHMARK(BM_WindowLatency);

}  // namespace

#endif

BENCHMARK_MAIN();
