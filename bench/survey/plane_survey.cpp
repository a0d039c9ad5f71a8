// The plane bytes of every frame of a dense race, and what a memset of them costs: the helper
// of the race benchmark, which runs it and reads its report.
//
// It is linked with the stand-in's memory stores wrapped (-Wl,--wrap, see ../CMakeLists.txt),
// so that each store of the game into a plane window is noted, as a run of bytes and the
// planes it reached (every unprotected plane while the GRCG is on), before it goes on to the
// stand-in. The machine is deterministic: the benchmark's own races, which run unwrapped, go
// through the very same frames.
//
//   plane_survey GAME_DIRECTORY
// prints one line a frame i (the frame that ends at the i-th retrace after the race began):
//   i dense bytes runs piece_ns sweep_ns
// dense: all 100 object slots in use at its end; bytes: plane bytes stored, overdraw
// included; piece_ns: the same runs set by memset one by one, plane by plane, in a page of
// the survey's own; sweep_ns: as many bytes set by one memset sweep; both medians of 5.
#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "race/objects.h"

namespace {

bool recording = false;

struct Run {
  uint8_t planes;  // bit p: plane p (B R G I)
  uint16_t offset;
  uint32_t length;
};
std::vector<Run> runs;

// Plane windows: B at A8000h, R at B0000h, G at B8000h (32 KB each), I at E0000h.
void note_store(uint16_t segment, uint16_t offset, uint32_t bytes) {
  const uint32_t address = ((uint32_t(segment) << 4) + offset) & 0xFFFFF;
  int plane;
  if (address >= 0xA8000 && address < 0xC0000) {
    plane = int((address - 0xA8000) >> 15);
  } else if (address >= 0xE0000 && address < 0xE8000) {
    plane = 3;
  } else {
    return;
  }
  const uint8_t mode = pc98().grcg.mode;
  const uint8_t planes = (mode & 0x80) ? uint8_t(~mode & 0x0F) : uint8_t(1u << plane);
  if (planes == 0) return;
  const auto at = uint16_t(address & 0x7FFF);
  if (!runs.empty()) {
    Run& last = runs.back();
    if (last.planes == planes && last.offset + last.length == at) {
      last.length += bytes;
      return;
    }
  }
  runs.push_back(Run{planes, at, bytes});
}

}  // namespace

extern "C" {
void __real__Z4pokettt(uint16_t, uint16_t, uint16_t);
void __real__Z5pokebtth(uint16_t, uint16_t, uint8_t);
void __real__Z9poke_filltttt(uint16_t, uint16_t, uint16_t, uint16_t);
void __real__Z10poke_bytesttPKht(uint16_t, uint16_t, const uint8_t*, uint16_t);

void __wrap__Z4pokettt(uint16_t segment, uint16_t offset, uint16_t value) {
  if (recording) note_store(segment, offset, 2);
  __real__Z4pokettt(segment, offset, value);
}
void __wrap__Z5pokebtth(uint16_t segment, uint16_t offset, uint8_t value) {
  if (recording) note_store(segment, offset, 1);
  __real__Z5pokebtth(segment, offset, value);
}
void __wrap__Z9poke_filltttt(uint16_t segment, uint16_t offset, uint16_t value, uint16_t words) {
  if (recording) note_store(segment, offset, 2u * words);
  __real__Z9poke_filltttt(segment, offset, value, words);
}
void __wrap__Z10poke_bytesttPKht(uint16_t segment, uint16_t offset, const uint8_t* source,
                                 uint16_t count) {
  if (recording) note_store(segment, offset, count);
  __real__Z10poke_bytesttPKht(segment, offset, source, count);
}
}

namespace {

using Clock = std::chrono::steady_clock;

uint8_t scratch[4][32768];
uint8_t fill_value;

double ns_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

double pieces_ns() {
  ++fill_value;
  const auto t0 = Clock::now();
  for (const Run& run : runs) {
    const uint32_t length = std::min<uint32_t>(run.length, 32768u - run.offset);
    for (int p = 0; p < 4; ++p) {
      if (run.planes & (1u << p)) std::memset(&scratch[p][run.offset], fill_value, length);
    }
  }
  benchmark::ClobberMemory();
  return ns_since(t0);
}

double sweep_ns(uint64_t bytes) {
  ++fill_value;
  const auto t0 = Clock::now();
  while (bytes > 0) {
    const size_t part = std::min<uint64_t>(bytes, sizeof scratch);
    std::memset(scratch, fill_value, part);
    bytes -= part;
  }
  benchmark::ClobberMemory();
  return ns_since(t0);
}

template <typename Measure>
double median_of_5(Measure measure) {
  std::vector<double> times;
  for (int r = 0; r < 5; ++r) times.push_back(measure());
  return bench::median(times);
}

uint64_t race_start_retrace;
bool in_race;

class SurveyHooks : public HostHooks {
 public:
  void on_retrace(uint64_t k) override {
    if (in_race) {
      uint64_t bytes = 0;
      for (const Run& run : runs) bytes += uint64_t(run.length) * std::popcount(run.planes);
      int active = 0;
      for (const ObjectSlot& slot : object_slots) active += slot.active != 0;
      const double pieces = median_of_5(pieces_ns);
      const double sweep = median_of_5([bytes] { return sweep_ns(bytes); });
      std::printf("%llu %d %llu %zu %.0f %.0f\n",
                  static_cast<unsigned long long>(k - race_start_retrace),
                  active == OBJECT_SLOTS ? 1 : 0, static_cast<unsigned long long>(bytes),
                  runs.size(), pieces, sweep);
    }
    runs.clear();
  }
};

int survey_program(int argc, char** argv) {
  start_up(argc, argv);
  CourseStore.row_count = load_course_map("A:\\DENSE.MAP");
  race_start_retrace = machine_retraces();
  in_race = true;
  recording = true;
  run_race(character_images);
  recording = false;
  in_race = false;
  shut_down();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: plane_survey GAME_DIRECTORY\n");
    return 2;
  }
  machine_reset(bench::quiet_config(argv[1]));
  SurveyHooks hooks;
  machine_set_hooks(&hooks);
  const int status = machine_run(survey_program, 0, nullptr);
  machine_set_hooks(nullptr);
  return status;
}
