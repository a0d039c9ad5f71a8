// What the stand-in costs the host: a minute of virtual time with both interrupt handlers
// running, the safe point of a port access, and a page clear through the GRCG.
#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK_MAIN();
