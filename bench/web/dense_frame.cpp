// The dense race frame of bench/race_bench.cpp in a plain program that builds both natively
// and with emscripten (for node, with the host's files), so that the same frames are timed
// in WebAssembly and on this processor: races on the dense course with a still mouse, each
// frame's host time from one retrace's hook to the next, counted for the frames at whose end
// all 100 object slots are in use. Prints "dense_frame_us MEDIAN frames N".
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "race/objects.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t FRAMES_WANTED = 2000;
std::vector<double> frame_us;
bool in_race = false;

class FrameTimer : public HostHooks {
 public:
  void on_retrace(uint64_t) override {
    const auto now = Clock::now();
    int active = 0;
    for (const ObjectSlot& slot : object_slots) active += slot.active != 0;
    if (in_race && active == OBJECT_SLOTS) {
      frame_us.push_back(std::chrono::duration<double, std::micro>(now - last_).count());
      if (frame_us.size() >= FRAMES_WANTED) machine_power_off();
    }
    last_ = Clock::now();
  }

 private:
  Clock::time_point last_ = Clock::now();
};

int dense_races(int argc, char** argv) {
  start_up(argc, argv);
  for (;;) {
    CourseStore.row_count = load_course_map("A:\\DENSE.MAP");
    in_race = true;
    run_race(character_images);
    in_race = false;
  }
}

}  // namespace

int main() {
  machine_reset(bench::quiet_config(bench::game_directory().path()));
  FrameTimer timer;
  machine_set_hooks(&timer);
  const int status = machine_run(dense_races, 0, nullptr);
  machine_set_hooks(nullptr);
  if (status != MACHINE_OFF) {
    std::fprintf(stderr, "dense_frame: the game did not start (status %d)\n", status);
    return 1;
  }
  if (frame_us.empty()) {
    std::fprintf(stderr, "dense_frame: no frame had every object slot in use\n");
    return 1;
  }
  std::printf("dense_frame_us %.3f frames %zu\n", bench::median(frame_us), frame_us.size());
  return 0;
}
