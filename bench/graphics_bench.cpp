// The race's hot drawing paths beside a plain memset of the same plane bytes: the polygon
// fill, the band fill and the page clear. Each iteration times the primitive and the memset
// once; the counter "ratio" is primitive time over memset time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "bench_support.h"
#include "graphics/display.h"
#include "graphics/fill.h"
#include "platform/machine.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every plane byte that a primitive reaches, set by memset in all four planes of the drawing
// page: lines first_line..last_line, on each the bytes from the left side to the right side,
// which run straight from their top pixels to their bottom pixels.
struct PlaneBytes {
  int first_line, last_line, top_left, top_right, bottom_left, bottom_right;
  void set(uint8_t value) const {
    auto& page = pc98().graphics.planes[pc98().graphics.draw_page];
    const int height = last_line - first_line;
    for (int y = first_line; y <= last_line; ++y) {
      const int k = y - first_line;
      const int left = height == 0 ? top_left : top_left + (bottom_left - top_left) * k / height;
      const int right =
          height == 0 ? top_right : top_right + (bottom_right - top_right) * k / height;
      for (auto& plane : page) {
        std::memset(&plane[y * 80 + left / 8], value, right / 8 - left / 8 + 1);
      }
    }
    benchmark::ClobberMemory();
  }
};

template <typename Primitive>
void beside_memset(benchmark::State& state, Primitive primitive, PlaneBytes bytes) {
  machine_reset(bench::quiet_config("."));
  Clock::duration primitive_time{}, memset_time{};
  uint8_t value = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    primitive();
    const auto t1 = Clock::now();
    bytes.set(++value);
    const auto t2 = Clock::now();
    primitive_time += t1 - t0;
    memset_time += t2 - t1;
  }
  const double p = std::chrono::duration<double, std::nano>(primitive_time).count();
  const double m = std::chrono::duration<double, std::nano>(memset_time).count();
  state.counters["primitive_ns"] = benchmark::Counter(p, benchmark::Counter::kAvgIterations);
  state.counters["memset_ns"] = benchmark::Counter(m, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = m > 0 ? p / m : 0;
}

// A wall of a course object as the race draws it near the skier: 400 pixels wide at its top,
// 120 lines high.
const Point Wall[] = {{120, 60}, {80, 180}, {560, 180}, {520, 60}};

void BM_FillPolygon(benchmark::State& state) {
  beside_memset(state, [] { fill_polygon(4, Wall, 6, 0xFF); }, PlaneBytes{60, 180, 120, 520, 80, 560});
}
BENCHMARK(BM_FillPolygon)->Unit(benchmark::kMicrosecond);

// The sky of the race: 106 whole lines.
void BM_FillBand(benchmark::State& state) {
  beside_memset(
      state, [] { fill_band(Line{0}, 106, 5, 0xFF); }, PlaneBytes{0, 105, 0, 639, 0, 639});
}
BENCHMARK(BM_FillBand)->Unit(benchmark::kMicrosecond);

void BM_ClearPage(benchmark::State& state) {
  beside_memset(state, [] { clear_page(); }, PlaneBytes{0, 399, 0, 639, 0, 639});
}
BENCHMARK(BM_ClearPage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
