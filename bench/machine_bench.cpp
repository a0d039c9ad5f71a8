// What the stand-in costs the host: a minute of virtual time with both interrupt handlers
// running, the safe point of a port access, and a page clear through the GRCG.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "bench_support.h"
#include "platform/face/cpu.h"
#include "platform/machine.h"

namespace {

volatile uint16_t retraces;

void retrace_handler() {
  retraces = static_cast<uint16_t>(retraces + 1);
  outp(0x00, 0x20);
  outp(0x64, 1);
}

// The mouse handler's port traffic: latch and read both counts, end the interrupt.
void mouse_handler() {
  outp(0x7FDF, 0x09);
  for (uint8_t select : {0x90, 0xB0, 0xD0, 0xF0}) {
    outp(0x7FDD, select);
    inp(0x7FD9);
  }
  outp(0x7FDD, 0x10);
  outp(0x08, 0x20);
  outp(0x08, 0x0B);
  if (inp(0x08) == 0) outp(0x00, 0x20);
  outp(0x7FDF, 0x08);
}

// A program that installs both handlers, then waits frame after frame for a minute.
int one_minute(int, char**) {
  dos_setvect(0x0A, retrace_handler);
  dos_setvect(0x15, mouse_handler);
  outp(0x02, inp(0x02) & 0xFB);
  outp(0x0A, inp(0x0A) & 0xDF);
  outp(0x7FDF, 0x08);
  outp(0x64, 1);
  while (retraces < 3385) {  // 60 s at 56.42 Hz
    uint16_t mark = retraces;
    while (retraces == mark) cpu_idle();
  }
  return 0;
}

void BM_VirtualMinute(benchmark::State& state) {
  for (auto _ : state) {
    machine_reset(bench::quiet_config("."));
    retraces = 0;
    machine_run(one_minute, 0, nullptr);
  }
  state.counters["virtual_s"] = machine_now();
}
BENCHMARK(BM_VirtualMinute)->Unit(benchmark::kMillisecond);

void BM_PortAccess(benchmark::State& state) {
  machine_reset(bench::quiet_config("."));
  for (auto _ : state) benchmark::DoNotOptimize(inp(0xA0));
}
BENCHMARK(BM_PortAccess);

void BM_GrcgPageClear(benchmark::State& state) {
  machine_reset(bench::quiet_config("."));
  for (auto _ : state) {
    outp(0x7C, 0x80);
    for (int i = 0; i < 4; ++i) outp(0x7E, 0);
    poke_fill(0xA800, 0, 0, 16000);
    outp(0x7C, 0);
  }
}
BENCHMARK(BM_GrcgPageClear)->Unit(benchmark::kMicrosecond);

// A span of the race's fills through the charger in read-modify-write mode, into all four
// planes: masked end words and a run of whole words between them, one line after another
// down the page, as a polygon lays them; beside a memset of the same bytes into a page of the
// benchmark's own, timed in the same run.
uint8_t memset_page[4][32768];

double memset_ns(int words, int lines) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int line = 0; line < lines; ++line) {
    for (auto& plane : memset_page) std::memset(plane + 80 * line + 6, line, 2 * words);
  }
  benchmark::ClobberMemory();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

void BM_SpanStore(benchmark::State& state) {
  const int words = static_cast<int>(state.range(0));  // the span's words, its ends included
  constexpr int LINES = 400;
  machine_reset(bench::quiet_config("."));
  outp(0x7C, 0xC0);
  for (uint8_t tile : {0xFF, 0x00, 0xAA, 0x55}) outp(0x7E, tile);
  double floor_ns = 0;
  for (auto _ : state) {
    for (int line = 0; line < LINES; ++line) {
      const auto at = static_cast<uint16_t>(80 * line + 6);
      if (words == 1) {
        poke(0xA800, at, 0x3F00);
      } else {
        poke_span(0xA800, at, 0xFF07, 0xFFFF, static_cast<uint16_t>(words - 2), 0xC0FF);
      }
    }
    benchmark::ClobberMemory();
    state.PauseTiming();
    floor_ns += memset_ns(words, LINES);
    state.ResumeTiming();
  }
  outp(0x7C, 0);
  const double spans = static_cast<double>(state.iterations()) * LINES;
  state.counters["span_ns"] =
      benchmark::Counter(spans, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["memset_ns"] = floor_ns / spans;
}
BENCHMARK(BM_SpanStore)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
