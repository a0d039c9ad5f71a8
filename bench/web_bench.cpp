// The page beside the native program: the dense race frame in WebAssembly (the page's own
// compiler options, run by node) against the same program built natively; and the page in
// the installed Chromium: its weight, the time from navigation to the first complete title
// frame and to the machine's power-on, and the browser's processor time while the title
// waits, in its first minute and after (bench/web/page_figures.mjs).
//
// Both need the web build (./setup.sh web, in build-web/ of the checkout, or the folder that
// TALMORIX_WEB_BUILD names; the site in its site/, the benchmark's module in its bench/); the
// page's figures also need the browser test's driver
// (./setup.sh test-web installs it). Without them these benchmarks report an error and the
// others run on.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

std::string web_build() {
  const char* named = std::getenv("TALMORIX_WEB_BUILD");
  if (named != nullptr && *named != '\0') return named;
  return std::string(TALMORIX_SOURCE_DIR) + "/build-web";
}

// The first line a command prints.
bool first_line(const std::string& command, std::string& line) {
  FILE* output = popen(command.c_str(), "r");
  if (output == nullptr) return false;
  char buffer[512] = {};
  bool got = std::fgets(buffer, sizeof buffer, output) != nullptr;
  line = buffer;
  return pclose(output) == 0 && got;
}

bool dense_frame_us(const std::string& command, double& us) {
  std::string line;
  return first_line(command + " 2>/dev/null", line) &&
         std::sscanf(line.c_str(), "dense_frame_us %lf", &us) == 1;
}

// Each iteration times both builds once, one after the other, so that a busy moment of the
// machine falls on both alike; the figures are the medians of the iterations.
void BM_DenseFrameWasmAgainstNative(benchmark::State& state) {
  const std::string wasm = web_build() + "/bench/dense_frame.js";
  if (!std::filesystem::exists(wasm)) {
    state.SkipWithError(("no " + wasm + ": ./setup.sh web builds it").c_str());
    return;
  }
  // This emscripten's loader takes node's fetch for a browser's: without it, it reads the
  // module from the file.
  const std::string node = "node --no-experimental-fetch '" + wasm + "'";
  std::vector<double> native_us, wasm_us, ratios;
  for (auto _ : state) {
    double n = 0, w = 0;
    if (!dense_frame_us(DENSE_FRAME, n) || !dense_frame_us(node, w) || n <= 0) {
      state.SkipWithError("a build of dense_frame did not run");
      return;
    }
    native_us.push_back(n);
    wasm_us.push_back(w);
    ratios.push_back(w / n);
  }
  state.counters["native_us"] = bench::median(native_us);
  state.counters["wasm_us"] = bench::median(wasm_us);
  state.counters["ratio"] = bench::median(ratios);
  state.counters["goal_ratio"] = 1.5;
}
BENCHMARK(BM_DenseFrameWasmAgainstNative)->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_PageInChromium(benchmark::State& state) {
  const std::string driver = std::string(TALMORIX_SOURCE_DIR) + "/tests/web/node_modules";
  const std::string site = web_build() + "/site";
  if (!std::filesystem::exists(site + "/index.html") || !std::filesystem::exists(driver)) {
    state.SkipWithError("no web build or no browser driver: ./setup.sh test-web makes both");
    return;
  }
  const std::string command = "node '" + std::string(TALMORIX_SOURCE_DIR) +
                              "/bench/web/page_figures.mjs' '" + site + "' '" + TALMORIX_BINARY +
                              "'";
  double kb = 0, title_ms = 0, power_on_ms = 0, cpu_pct = 0, later_cpu_pct = 0;
  for (auto _ : state) {
    std::string line;
    if (!first_line(command, line) ||
        std::sscanf(line.c_str(),
                    "page_KB %lf first_title_ms %lf power_on_ms %lf title_cpu_pct %lf "
                    "title_after_a_minute_cpu_pct %lf",
                    &kb, &title_ms, &power_on_ms, &cpu_pct, &later_cpu_pct) != 5) {
      state.SkipWithError("the page could not be measured in Chromium");
      return;
    }
  }
  state.counters["page_KB"] = kb;
  state.counters["goal_KB"] = 1024;
  state.counters["first_title_ms"] = title_ms;
  state.counters["goal_ms"] = 500;
  state.counters["power_on_ms"] = power_on_ms;
  state.counters["title_cpu_pct"] = cpu_pct;
  state.counters["title_after_a_minute_cpu_pct"] = later_cpu_pct;
  state.counters["goal_pct"] = 5;
}
BENCHMARK(BM_PageInChromium)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
