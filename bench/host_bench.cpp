// What the host costs: the monitor's picture of a busy screen beside a plain copy of the
// same 640 x 400 pixels, a shot's three files, and a headless minute of the game itself from
// the title through a race.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench_support.h"
#include "flow/program.h"
#include "host/desktop/host_main.h"
#include "host/picture/monitor.h"
#include "host/picture/shot.h"
#include "platform/machine.h"

namespace {

// Every graphics byte different, both text halves of every cell in use, shown attributes.
void busy_screen() {
  machine_reset(bench::quiet_config("."));
  Pc98State& m = pc98();
  m.graphics.shown = true;
  m.graphics.lines_per_row = 2;
  for (int plane = 0; plane < 4; ++plane) {
    for (int i = 0; i < 32768; ++i) m.graphics.planes[0][plane][i] = uint8_t(i * (plane + 3));
  }
  for (int cell = 0; cell < 2000; cell += 2) {
    uint16_t word = uint16_t((cell / 2 % 96 + 0x20) << 8 | 0x56);
    m.text.cells[cell] = word;
    m.text.cells[cell + 1] = uint16_t(word | 0x80);
    m.text.attributes[cell] = m.text.attributes[cell + 1] = cell % 3 ? 0x41 : 0x45;
  }
}

void BM_MonitorPicture(benchmark::State& state) {
  busy_screen();
  Monitor monitor;
  std::vector<uint32_t> pixels(MONITOR_PIXELS);
  for (auto _ : state) {
    monitor.draw(pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * MONITOR_PIXELS * 4);
}
BENCHMARK(BM_MonitorPicture);

void BM_CopyOfThePicture(benchmark::State& state) {
  std::vector<uint32_t> from(MONITOR_PIXELS, 0x12345678), to(MONITOR_PIXELS);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), MONITOR_PIXELS * sizeof(uint32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * MONITOR_PIXELS * 4);
}
BENCHMARK(BM_CopyOfThePicture);

void BM_ShotFiles(benchmark::State& state) {
  busy_screen();
  Monitor monitor;
  std::filesystem::path directory = std::filesystem::temp_directory_path() / "talmorix-bench-shots";
  for (auto _ : state) benchmark::DoNotOptimize(write_shot(directory.string(), "bench", monitor));
  std::filesystem::remove_all(directory);
}
BENCHMARK(BM_ShotFiles);

// The game headless for one minute of virtual time: the title, START, the first course,
// and the race. Needs the game's data files beside the benchmark's build.
void BM_HeadlessGameMinute(benchmark::State& state) {
  std::filesystem::path script = std::filesystem::temp_directory_path() / "talmorix-bench.txt";
  std::ofstream(script) << "wait 100\nclick left\nwait 150\nclick left\nwait 3136\n";
  std::string data = std::filesystem::current_path().string();
  std::vector<std::string> words{"talmorix", "--headless", "--data", data, "--script",
                                 script.string()};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  for (auto _ : state) {
    benchmark::DoNotOptimize(host_main(int(argv.size()), argv.data(), talmorix_main));
  }
  state.counters["virtual_s"] = machine_now();
  std::filesystem::remove(script);
}
BENCHMARK(BM_HeadlessGameMinute)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
