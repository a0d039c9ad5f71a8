// The verifier: the replay of a recording with the race watch beside its player, and the
// children that replay many recordings at once.
#include "host/run/verify.h"

#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#include "host/options/escaped_text.h"
#include "host/script/race_watch.h"
#include "host/run/replay_drive.h"
#include "host/script/script.h"
#include "host/script/script_player.h"
#include "platform/dos/drive.h"

namespace {

// The drive's open observer is a plain function without a context argument, so it finds the
// current replay's watch through this pointer. It is set only while verify_recording has its watch
// at work, which allows one replay at a time in a process.
RaceWatch* watching = nullptr;

// Failed opens (a negative descriptor) and paths drive_memory_key gives no name for are passed
// over. The watch takes the last name that counts as the course of the next race it sees.
void note_open(const char* dos_path, int descriptor, bool) {
  std::string name;
  if (descriptor >= 0 && watching != nullptr && drive_memory_key(dos_path, &name)) {
    watching->note_file(name);
  }
}

// The player takes its step before the watch looks, so the watch reads the screen after the
// script's commands for that retrace. Mouse ticks go to the player alone.
class VerifyHooks : public HostHooks {
 public:
  VerifyHooks(ScriptPlayer& player, RaceWatch& watch) : player_(player), watch_(watch) {}
  void on_retrace(uint64_t k) override {
    player_.on_retrace(k);
    watch_.look();
  }
  void on_mouse_tick(uint64_t j) override { player_.on_mouse_tick(j); }

 private:
  ScriptPlayer& player_;
  RaceWatch& watch_;
};

const char* const PlaceMarks[] = {"st", "nd", "rd"};

// Rank 0 means no ranking row matched the race's time. A positive rank indexes the marks by rank -
// 1, so 2 gives "2nd", and from 4 on every rank gets "th".
std::string place_text(int rank) {
  if (rank == 0) return "not in the top 10";
  return std::to_string(rank) + (rank <= 3 ? PlaceMarks[rank - 1] : "th");
}

// What a race shows: "SLALOM.MAP RED FLAG SLALOM 0′50″08 1st REC 12/24/26". The course's
// name and title are what the replay's own screen and drive gave; a claim's text is shown
// escaped.
std::string race_text(const RaceClaim& race, bool claimed) {
  auto shown = [claimed](const std::string& text) { return claimed ? escaped(text) : text; };
  std::string text = shown(race.course);
  // The watch fills in only the course of an aborted race, so there is nothing more to print.
  if (!race.finished) return text + " aborted";
  text += " " + shown(race.title) + " " + ranking_time_text(race.hundredths) + " " +
          place_text(race.rank);
  // Without a rank no row of the ranking was read, so there is no name or date to show.
  if (race.rank != 0) {
    text += " " + (race.name.empty() ? std::string("(no name)") : shown(race.name)) + " " +
            shown(race.date);
  }
  return text;
}

bool same_race(const RaceClaim& a, const RaceClaim& b) {
  return a.course == b.course && a.finished == b.finished && a.hundredths == b.hundredths &&
         a.rank == b.rank && a.name == b.name && a.date == b.date && a.title == b.title;
}

// The processes the verifier may run at once: the cores it may use.
size_t cores() {
  // The affinity call can fail, for one when the system has more processors than the set holds;
  // the count of online processors then stands in. The result is at least 1, without which
  // verify_recordings would never start a child.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<size_t>(count);
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<size_t>(online) : 1;
}

}  // namespace

bool verify_recording(const std::string& file, const HostOptions& options, ProgramEntry entry,
                      FILE* out) {
  const std::string name = escaped(file);
  // Each refusal is one line on `out` and a false result, so a check can end the function with
  // `return refuse(...)`.
  auto refuse = [&](const std::string& why) {
    std::fprintf(out, "%s: not verified: %s\n", name.c_str(), why.c_str());
    return false;
  };
  Script script;
  std::string problem;
  if (!load_script(file, script, problem)) return refuse("a damaged recording: " + problem);
  const RecordingHeading* heading = script.recording();
  if (heading == nullptr) return refuse("not a recording (no `#: recording` line)");
  if (!heading->ended) return refuse("the recording is cut off: its run did not come to its end");
  ReplayDrive drive;
  // The drive must outlive the run, since the machine's root is its directory. The machine is
  // reset to a default configuration before this object goes.
  if (problem = drive.make(*heading, options.data); !problem.empty()) return refuse(problem);

  MachineConfig config;
  config.refresh_hz = heading->refresh_hz;
  config.virtual_time = true;
  config.memory_kb = heading->memory_kb;
  config.drive_root = drive.directory();
  config.date = heading->date;
  // The program's own output is kept out of the verdict lines. The open can fail and leave null,
  // hence the check before fclose.
  FILE* nowhere = std::fopen("/dev/null", "w");
  config.host_stdout = nowhere;
  config.host_stderr = nullptr;
  machine_reset(config);
  // From here on only this copy may be read, not `heading`, because the script is moved away
  // below.
  const RecordingHeading claims = *heading;  // the script goes to the player
  RaceWatch watch;
  // The watch and the observer stand ready before power-on, so that no course file opened during
  // the run is missed.
  watching = &watch;
  drive_set_open_observer(note_open);
  ScriptPlayer player(std::move(script), nullptr, true);
  VerifyHooks hooks(player, watch);
  machine_set_hooks(&hooks);
  player.power_on();
  std::vector<const char*> arguments;
  for (const std::string& argument : claims.game_arguments) arguments.push_back(argument.c_str());
  // The arguments follow the convention of main: two game arguments make three pointers, the last
  // null, and a count of 2. The strings belong to `claims`, which outlives the run.
  arguments.push_back(nullptr);
  const int status = machine_run(entry, static_cast<int>(claims.game_arguments.size()),
                                 arguments.data());
  const uint64_t retraces = machine_retraces();
  // The hooks, the observer and `watching` lead to locals of this function, so all three are
  // dropped before it returns. finish() then records a race still under way as aborted.
  machine_set_hooks(nullptr);
  drive_set_open_observer(nullptr);
  watching = nullptr;
  watch.finish();
  machine_reset(MachineConfig{});
  if (nowhere != nullptr) std::fclose(nowhere);

  if (status != claims.end_status || retraces != claims.end_retraces) {
    return refuse("the replay ended with status " + std::to_string(status) + " after " +
                  std::to_string(retraces) + " retraces, the run with " +
                  std::to_string(claims.end_status) + " after " +
                  std::to_string(claims.end_retraces));
  }
  const std::vector<RaceClaim> races = watch.take();
  // With no race on either side the loop below would not run once and `all` would stay true.
  if (races.empty() && claims.claims.empty()) return refuse("no race in it");
  bool all = true;
  // The loop runs to the end of the longer list, so a surplus on either side gets a line and
  // fails. With 2 races replayed and 3 claimed, the third line reports the claim the replay lacks.
  // The index tests come before each access, and an aborted race fails even when the claim says
  // aborted too.
  for (size_t i = 0; i < races.size() || i < claims.claims.size(); ++i) {
    std::string line = name + " race " + std::to_string(i + 1) + ": ";
    bool verified = false;
    if (i >= races.size()) {
      line += "not verified: the recording claims " + race_text(claims.claims[i], true) +
              ", which the replay does not have";
    } else if (!races[i].finished) {
      line += race_text(races[i], false) + " not verified: the race was aborted";
    } else if (i >= claims.claims.size()) {
      line += race_text(races[i], false) + " not verified: the recording claims no such race";
    } else if (!same_race(races[i], claims.claims[i])) {
      line += race_text(races[i], false) + " not verified: the recording claims " +
              race_text(claims.claims[i], true);
    } else {
      line += race_text(races[i], false) + " verified";
      verified = true;
    }
    all = all && verified;
    std::fprintf(out, "%s\n", line.c_str());
  }
  return all;
}

int verify_recordings(const std::vector<std::string>& files, const HostOptions& options,
                      ProgramEntry entry, FILE* out) {
  struct Child {
    pid_t pid = -1;
    int pipe = -1;
    std::string text;
    bool done = false;
    bool verified = false;
  };
  std::vector<Child> children(files.size());
  const size_t most = cores();
  size_t started = 0, running = 0, printed = 0;
  bool all = true;
  // Emptied before the first fork, so that no child starts with a copy of unwritten text.
  std::fflush(out);
  while (printed < files.size()) {
    while (running < most && started < files.size()) {
      Child& child = children[started];
      int ends[2];
      // A recording whose child cannot be started counts as done and not verified; its message
      // waits for its turn like any other, and `running` does not count it.
      if (pipe(ends) != 0) {
        child.text = escaped(files[started]) + ": not verified: no pipe: " + std::strerror(errno) +
                     "\n";
        child.done = true;
        ++started;
        continue;
      }
      child.pid = fork();
      if (child.pid == 0) {
        close(ends[0]);
        FILE* lines = fdopen(ends[1], "w");
        const bool verified = lines != nullptr &&
                              verify_recording(files[started], options, entry, lines);
        // _exit does not flush stdio buffers, so the lines must be closed first to reach the
        // parent.
        if (lines != nullptr) std::fclose(lines);
        _exit(verified ? 0 : 1);
      }
      // The parent's copy of the write end has to go: while it is open, read would never report
      // the end of the child's lines.
      close(ends[1]);
      if (child.pid < 0) {
        close(ends[0]);
        child.text = escaped(files[started]) +
                     ": not verified: no process: " + std::strerror(errno) + "\n";
        child.done = true;
      } else {
        child.pipe = ends[0];
        ++running;
      }
      ++started;
    }
    // Read what the running children say until one of them is done.
    std::vector<pollfd> waiting;
    // Finished children are left out of `waiting`, so its positions differ from those in
    // `children`; this maps them back.
    std::vector<size_t> whose;
    for (size_t i = printed; i < started; ++i) {
      if (children[i].pipe >= 0) {
        waiting.push_back({children[i].pipe, POLLIN, 0});
        whose.push_back(i);
      }
    }
    if (!waiting.empty() && poll(waiting.data(), waiting.size(), -1) < 0 && errno != EINTR) break;
    for (size_t w = 0; w < waiting.size(); ++w) {
      // Any event counts, not only POLLIN: a child that closed its end may show as a hang-up
      // alone, and the read below then returns 0.
      if (waiting[w].revents == 0) continue;
      Child& child = children[whose[w]];
      char buffer[4096];
      const ssize_t got = read(child.pipe, buffer, sizeof buffer);
      if (got > 0) {
        child.text.append(buffer, static_cast<size_t>(got));
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      // The child has closed its end, so the wait is only for its exit. Its slot is freed for the
      // next file.
      close(child.pipe);
      child.pipe = -1;
      int status = 0;
      while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
      }
      --running;
      child.done = true;
      child.verified = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      if (WIFSIGNALED(status)) {
        child.text += escaped(files[whose[w]]) + ": not verified: the replay crashed (signal " +
                      std::to_string(WTERMSIG(status)) + ")\n";
      }
    }
    // A child that finishes early is held back: if the third file is done first, nothing is
    // printed until the first and second are done.
    while (printed < files.size() && children[printed].done) {
      std::fputs(children[printed].text.c_str(), out);
      std::fflush(out);
      all = all && children[printed].verified;
      ++printed;
    }
  }
  return all ? 0 : 1;
}
