// The monitor's picture (planes through the palette, the text layer with its glyphs over it)
// into a 640 x 400 buffer, beside a memcpy of that buffer. Three screens: the title and a
// dense race frame as the game leaves them, and a screen whose every text cell holds a glyph.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "host/picture/monitor.h"
#include "host/picture/monitor_lines.h"

namespace {

using Clock = std::chrono::steady_clock;

// ---- the screens -----------------------------------------------------------------------------

// Switches the machine off at the first retrace that `ready` accepts, once `after` retraces
// have passed.
class StopWhen : public HostHooks {
 public:
  StopWhen(bool (*ready)(), uint64_t after) : ready_(ready), after_(after) {}
  void on_retrace(uint64_t k) override {
    if (k >= after_ && ready_()) machine_power_off();
  }

 private:
  bool (*ready_)();
  uint64_t after_;
};

// The machine's state when it was switched off at the screen; none when the program ended
// before (a start-up failure).
std::unique_ptr<Pc98State> screen_if_off(int status) {
  if (status != MACHINE_OFF) return nullptr;
  return std::make_unique<Pc98State>(pc98());
}

std::unique_ptr<Pc98State> title_screen() {
  machine_reset(bench::quiet_config(bench::game_directory().path()));
  StopWhen hooks(bench::title_complete, 0);
  machine_set_hooks(&hooks);
  const int status = machine_run(talmorix_main, 0, nullptr);
  machine_set_hooks(nullptr);
  return screen_if_off(status);
}

int dense_race_program(int argc, char** argv) {
  start_up(argc, argv);
  CourseStore.row_count = load_course_map("A:\\DENSE.MAP");
  run_race(character_images);
  shut_down();
  return 0;
}

bool always() { return true; }

std::unique_ptr<Pc98State> race_frame() {
  machine_reset(bench::quiet_config(bench::game_directory().path()));
  StopWhen hooks(always, machine_retraces() + 600);  // well after GO!, the slots all in use
  machine_set_hooks(&hooks);
  const int status = machine_run(dense_race_program, 0, nullptr);
  machine_set_hooks(nullptr);
  return screen_if_off(status);
}

// The race frame's planes and palette under 80 x 25 cells of glyphs: user glyphs full of
// dots in four colours, reverse and plain.
std::unique_ptr<Pc98State> every_cell() {
  auto state = race_frame();
  if (!state) return nullptr;
  for (auto& pattern : state->glyphs.patterns) {
    for (int b = 0; b < 32; ++b) pattern[b] = static_cast<uint8_t>(0x5A ^ (b * 29));
  }
  const uint16_t Attributes[] = {0x41, 0xE1, 0x21, 0x45};
  for (int cell = 0; cell < 2000; cell += 2) {
    const auto code = static_cast<uint16_t>((cell / 2) & 0x7F);
    state->text.cells[cell] = static_cast<uint16_t>(code << 8 | 0x56);
    state->text.cells[cell + 1] = static_cast<uint16_t>(code << 8 | 0xD6);
    state->text.attributes[cell] = state->text.attributes[cell + 1] = Attributes[(cell / 2) % 4];
  }
  return state;
}

// ---- the measurement -------------------------------------------------------------------------

void picture_beside_memcpy(benchmark::State& state, std::unique_ptr<Pc98State> (*screen)()) {
  static std::unique_ptr<Pc98State> states[3];
  const int which = screen == title_screen ? 0 : screen == race_frame ? 1 : 2;
  if (!states[which]) states[which] = screen();
  if (!states[which]) {
    state.SkipWithError("the game did not come to the screen");
    return;
  }
  pc98() = *states[which];

  std::vector<uint32_t> picture(MONITOR_PIXELS), copy(MONITOR_PIXELS);
  Monitor monitor;
  monitor.draw(picture.data());  // the palette lookup, built once as a host would
  Clock::duration draw_time{}, copy_time{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    monitor.draw(picture.data());
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    std::memcpy(copy.data(), picture.data(), MONITOR_PIXELS * sizeof(uint32_t));
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    draw_time += t1 - t0;
    copy_time += t2 - t1;
  }
  const double d = std::chrono::duration<double, std::micro>(draw_time).count();
  const double c = std::chrono::duration<double, std::micro>(copy_time).count();
  state.counters["picture_us"] = benchmark::Counter(d, benchmark::Counter::kAvgIterations);
  state.counters["memcpy_us"] = benchmark::Counter(c, benchmark::Counter::kAvgIterations);
  // The floor is the copy itself: a picture can be made no faster than its pixels are stored.
  state.counters["ratio"] = c > 0 ? d / c : 0;
  state.counters["floor_ratio"] = 1;
  state.counters["goal_ratio"] = 1.3;
}

void BM_MonitorTitle(benchmark::State& state) { picture_beside_memcpy(state, title_screen); }
void BM_MonitorRaceFrame(benchmark::State& state) { picture_beside_memcpy(state, race_frame); }
void BM_MonitorEveryCell(benchmark::State& state) { picture_beside_memcpy(state, every_cell); }

BENCHMARK(BM_MonitorTitle)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_MonitorRaceFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_MonitorEveryCell)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The line conversion's forms side by side in one process, a line pair with a glyph dot pattern
// in every cell on both lines, each form timed in turn so that the machine's load falls on all
// of them alike: the time of a picture's worth (200 pairs) in each.
void BM_LineFormsWithText(benchmark::State& state) {
  struct Form {
    const char* name;
    void (*convert)(const uint8_t* const[4], const LineColours&, uint32_t*, uint32_t*,
                    const LineText&, uint16_t);
    bool available;
  };
  const Form Forms[] = {{"portable_us", convert_line_portable, true},
                        {"wide_us", convert_line_wide, wide_lines_available()},
                        {"masked_us", convert_line_masked, masked_lines_available()},
                        {"permuted_us", convert_line_permuted, masked_lines_available()}};
  uint8_t bytes[4][LINE_BYTES];
  uint8_t dots[2][LINE_BYTES];
  uint32_t ink[LINE_BYTES], colours[16];
  for (int i = 0; i < LINE_BYTES; ++i) {
    for (int p = 0; p < 4; ++p) bytes[p][i] = static_cast<uint8_t>(i * (p + 3) + p);
    dots[0][i] = static_cast<uint8_t>(0x5A ^ i);
    dots[1][i] = static_cast<uint8_t>(0xA5 ^ (i * 7));
    ink[i] = monitor_rgb(static_cast<uint8_t>(i), 255, 0);
  }
  for (int i = 0; i < 16; ++i) colours[i] = monitor_rgb(static_cast<uint8_t>(17 * i), 0, 0);
  const LineColours line_colours(colours);
  const uint8_t* const planes[4] = {bytes[0], bytes[1], bytes[2], bytes[3]};
  LineText text;
  text.ink = ink;
  text.out_dots = dots[0];
  text.again_dots = dots[1];
  std::vector<uint32_t> picture(MONITOR_PIXELS);
  Clock::duration spent[4]{};
  for (auto _ : state) {
    for (int f = 0; f < 4; ++f) {
      if (!Forms[f].available) continue;
      const auto t0 = Clock::now();
      for (int pair = 0; pair < MONITOR_HEIGHT / 2; ++pair) {
        uint32_t* out = picture.data() + 2 * pair * MONITOR_WIDTH;
        Forms[f].convert(planes, line_colours, out, out + MONITOR_WIDTH, text, ALL_STRETCHES);
      }
      benchmark::ClobberMemory();
      spent[f] += Clock::now() - t0;
    }
  }
  for (int f = 0; f < 4; ++f) {
    state.counters[Forms[f].name] =
        benchmark::Counter(std::chrono::duration<double, std::micro>(spent[f]).count(),
                           benchmark::Counter::kAvgIterations);
  }
}
BENCHMARK(BM_LineFormsWithText)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
