// Time on the machine, and power: the two periodic events (vertical retrace, the mouse
// interface's interrupt clock), the safe points at which time moves and interrupts run, and
// the processor's halt.
//
// Time is kept in whole nanoseconds since power-on. Event n of a clock of f Hz falls at
// n / f seconds, computed afresh from n each time, so no rounding accumulates over a run.
// Machine time moves by a fixed cost per safe point and jumps to the next event when the
// processor halts, on both clocks. The virtual clock does nothing more. The steady clock
// holds that same time to the wall: the processor's halt sleeps until the wall reaches the
// next event, and a stretch of work never runs more than AHEAD_LIMIT_NS ahead of the wall. So
// a window run is, retrace for retrace, the headless run of the same input, whatever else
// the host does meanwhile: a host that falls behind (a busy or suspended process) catches up
// by not sleeping, and past BEHIND_LIMIT_NS lets the lost time go, freezing the machine for
// that long rather than hurrying it. Until the program first waits (its start-up: the files
// loaded, the first screen drawn), its work is not held to the wall: it runs as fast as the
// host can, and the wall is then set to the machine's time, so that the player sees the first
// screen without watching the start-up's black retraces go by in real time.
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/pc98/clock.h"

#include "platform/pc98/interrupts.h"
#include "platform/pc98/mouse.h"
#include "platform/pc98/vsync.h"
#include "platform/unwind.h"

namespace {

// About one OUT instruction and the code around it on the 8 MHz processor.
constexpr int64_t SAFE_POINT_COST_NS = 1000;

constexpr int64_t AHEAD_LIMIT_NS = 4'000'000;
constexpr int64_t BEHIND_LIMIT_NS = 100'000'000;
// A stretch of work looks at the wall once every this many safe points.
constexpr uint32_t PACE_EVERY = 64;

// 40 of the 440 lines of a 24.8 kHz frame are blanked: about 1.6 ms.
constexpr int64_t RETRACE_NS = 1'600'000;

constexpr double DEFAULT_REFRESH_HZ = 56.42;
constexpr double DEFAULT_MOUSE_HZ = 120.0;

struct Clock {
  bool virtual_time;
  double refresh_hz;
  double mouse_hz;
  int64_t now_ns;
  uint64_t retraces;     // retraces that have happened
  uint64_t mouse_ticks;  // ticks of the mouse clock that have happened
  int64_t next_retrace_ns;
  int64_t next_mouse_ns;
  int64_t last_retrace_ns;
  uint64_t safe_points;
  uint32_t unpaced;  // safe points since the steady clock last looked at the wall
  bool waited;       // the program has waited once: its work is held to the wall from then
  uint32_t unwaitable;    // port writes' safe points under way (a handler's may nest)
  bool wait_point_asked;  // a hook asked for on_wait_point
  bool off;
  std::chrono::steady_clock::time_point origin;  // the wall moment of machine time 0
};
Clock machine_clock;
HostHooks* hooks;

int64_t event_time(uint64_t n, double hz) {
  return std::llround(static_cast<double>(n) * 1e9 / hz);
}

int64_t next_event_ns() {
  return machine_clock.next_retrace_ns < machine_clock.next_mouse_ns ? machine_clock.next_retrace_ns
                                                     : machine_clock.next_mouse_ns;
}

int64_t wall_ns() {
  auto elapsed = std::chrono::steady_clock::now() - machine_clock.origin;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
}

// Every event that is due, each followed by the interrupts it raised, in time order. A
// handler's own safe points may run later events from inside this loop; the loop only ever
// looks at the clock afresh.
void run_due_events() {
  while (next_event_ns() <= machine_clock.now_ns) {
    if (machine_clock.next_retrace_ns <= machine_clock.next_mouse_ns) {
      ++machine_clock.retraces;
      machine_clock.last_retrace_ns = machine_clock.next_retrace_ns;
      machine_clock.next_retrace_ns = event_time(machine_clock.retraces + 1, machine_clock.refresh_hz);
      vsync_retrace();
      if (hooks != nullptr) hooks->on_retrace(machine_clock.retraces);
    } else {
      ++machine_clock.mouse_ticks;
      machine_clock.next_mouse_ns = event_time(machine_clock.mouse_ticks + 1, machine_clock.mouse_hz);
      if (hooks != nullptr) hooks->on_mouse_tick(machine_clock.mouse_ticks);
      if (machine_clock.off) throw PowerOff{};
      mouse_tick();
    }
    if (machine_clock.off) throw PowerOff{};
    deliver_interrupts();
  }
}

// The steady clock: sleeps until the wall reaches machine time t (the host's hook sleeps,
// pumping its events, and may wake early); lets go what the host lost beyond the limit.
void pace_to(int64_t t) {
  if (!machine_clock.waited) {
    machine_clock.waited = true;
    machine_clock.origin = std::chrono::steady_clock::now() -
                           std::chrono::nanoseconds(machine_clock.now_ns);
  }
  for (;;) {
    int64_t wall = wall_ns();
    if (wall - t > BEHIND_LIMIT_NS) {
      machine_clock.origin += std::chrono::nanoseconds(wall - t);
      return;
    }
    if (wall >= t || machine_clock.off) return;
    if (hooks != nullptr) {
      hooks->wait_until(static_cast<double>(t) / 1e9);
    } else {
      std::this_thread::sleep_until(machine_clock.origin + std::chrono::nanoseconds(t));
    }
  }
}

// A port write's safe point forbids waits for as long as it runs, however it ends.
class Unwaitable {
 public:
  Unwaitable() { ++machine_clock.unwaitable; }
  ~Unwaitable() { --machine_clock.unwaitable; }
  Unwaitable(const Unwaitable&) = delete;
  Unwaitable& operator=(const Unwaitable&) = delete;
};

// The end of a safe point that may wait: the wait a hook asked for where it could not.
void offer_wait_point() {
  if (!machine_clock.wait_point_asked || machine_clock.unwaitable != 0) return;
  machine_clock.wait_point_asked = false;
  if (hooks != nullptr) hooks->on_wait_point();
  if (machine_clock.off) throw PowerOff{};
}

}  // namespace

void clock_reset(const MachineConfig& config) {
  machine_clock = Clock{};
  hooks = nullptr;  // the previous owner of the hooks may be gone
  machine_clock.virtual_time = config.virtual_time;
  machine_clock.refresh_hz = config.refresh_hz > 0 ? config.refresh_hz : DEFAULT_REFRESH_HZ;
  machine_clock.mouse_hz = config.mouse_hz > 0 ? config.mouse_hz : DEFAULT_MOUSE_HZ;
  machine_clock.next_retrace_ns = event_time(1, machine_clock.refresh_hz);
  machine_clock.next_mouse_ns = event_time(1, machine_clock.mouse_hz);
  machine_clock.last_retrace_ns = -1;
  machine_clock.origin = std::chrono::steady_clock::now();
}

void safe_point() {
  if (machine_clock.off) throw PowerOff{};
  ++machine_clock.safe_points;
  machine_clock.now_ns += SAFE_POINT_COST_NS;
  if (!machine_clock.virtual_time && machine_clock.waited && machine_clock.unwaitable == 0 &&
      ++machine_clock.unpaced >= PACE_EVERY) {
    machine_clock.unpaced = 0;
    if (machine_clock.now_ns - wall_ns() > AHEAD_LIMIT_NS) pace_to(machine_clock.now_ns);
  }
  if (next_event_ns() <= machine_clock.now_ns) run_due_events();
  // The common case, nothing to deliver, decided here: a program that polls a port makes
  // this test hundreds of thousands of times at start-up alone.
  if (interrupts_waiting()) deliver_interrupts();
  offer_wait_point();
}

// Only what moves time and what is due: the wall is not looked at, so that nothing below a
// port write ever waits. On the page that is what lets the drawing that sets the charger and
// the palette through its ports run without the unwinding's bookkeeping (web.cmake names
// port_write_stops); natively the machine then runs ahead of the wall through a stretch of
// drawing by at most that stretch, and is held back at the next read or halt.
bool port_write_passes() noexcept {
  if (machine_clock.off) return false;  // port_write_stops throws, with nothing counted
  ++machine_clock.safe_points;
  machine_clock.now_ns += SAFE_POINT_COST_NS;
  return next_event_ns() > machine_clock.now_ns && !interrupts_waiting();
}

[[gnu::noinline]] void port_write_stops() {
  if (machine_clock.off) throw PowerOff{};
  Unwaitable unwaitable;
  if (next_event_ns() <= machine_clock.now_ns) run_due_events();
  deliver_interrupts();
}

bool machine_may_wait() { return machine_clock.unwaitable == 0; }
void machine_ask_wait_point() { machine_clock.wait_point_asked = true; }

void machine_set_hooks(HostHooks* new_hooks) { hooks = new_hooks; }

void clock_halt() {
  int64_t wake = next_event_ns();
  if (wake > machine_clock.now_ns) {
    if (!machine_clock.virtual_time && machine_may_wait()) pace_to(wake);
    machine_clock.now_ns = wake;
  }
  if (machine_clock.off) throw PowerOff{};
  run_due_events();
  deliver_interrupts();
  offer_wait_point();
}

void machine_advance(double seconds) {
  int64_t target = machine_clock.now_ns + std::llround(seconds * 1e9);
  try {
    deliver_interrupts();  // what may run already runs, even when no time passes
    while (machine_clock.now_ns < target || next_event_ns() <= machine_clock.now_ns) {
      int64_t wake = next_event_ns() < target ? next_event_ns() : target;
      if (wake > machine_clock.now_ns) {
        if (!machine_clock.virtual_time) pace_to(wake);
        machine_clock.now_ns = wake;
      }
      if (machine_clock.off) return;
      run_due_events();
      deliver_interrupts();
      offer_wait_point();
    }
  } catch (const PowerOff&) {
  } catch (const ProcessExit&) {
    // A default STOP or Ctrl-C handler with no program to end.
  }
}

void machine_power_off() { machine_clock.off = true; }
bool machine_is_off() { return machine_clock.off; }

double machine_now() { return static_cast<double>(machine_clock.now_ns) / 1e9; }
uint64_t machine_retraces() { return machine_clock.retraces; }
double machine_retrace_time(uint64_t retrace) {
  return static_cast<double>(event_time(retrace, machine_clock.refresh_hz)) / 1e9;
}
uint64_t machine_safe_points() { return machine_clock.safe_points; }
uint64_t machine_mouse_ticks() { return machine_clock.mouse_ticks; }
std::chrono::steady_clock::time_point machine_wall_origin() { return machine_clock.origin; }

// Tick j falls at j / mouse_hz, retrace k at k / refresh_hz, each rounded to the nanosecond
// as run_due_events has them; at a tie the retrace runs first.
uint64_t machine_mouse_ticks_before(uint64_t retrace) {
  const int64_t at = event_time(retrace, machine_clock.refresh_hz);
  auto ticks = static_cast<uint64_t>(static_cast<double>(retrace) * machine_clock.mouse_hz /
                                     machine_clock.refresh_hz);
  while (event_time(ticks + 1, machine_clock.mouse_hz) < at) ++ticks;
  while (ticks > 0 && event_time(ticks, machine_clock.mouse_hz) >= at) --ticks;
  return ticks;
}

bool in_vertical_retrace() {
  const int64_t start = machine_clock.last_retrace_ns;
  return start >= 0 && machine_clock.now_ns - start < RETRACE_NS;
}
