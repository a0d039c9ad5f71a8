// The game's own executable as a child process of a benchmark: started with its arguments,
// watched through /proc while it runs, and waited for with its resource use.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

class ChildProcess {
 public:
  // Starts TALMORIX_BINARY with `arguments`, its output to /dev/null.
  explicit ChildProcess(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{TALMORIX_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    started_ = std::chrono::steady_clock::now();
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ChildProcess() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      wait();
    }
  }

  bool started() const { return pid_ > 0; }

  // Seconds since the start.
  double age() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  }

  // Processor time used so far, user and system, all threads (seconds; -1 once it has gone).
  double cpu_seconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t name_end = text.rfind(')');
    if (name_end == std::string::npos) return -1;
    std::istringstream fields(text.substr(name_end + 2));
    std::string field;
    // After the name: state, then fields 4..13, then utime (14) and stime (15).
    for (int i = 3; i <= 13; ++i) fields >> field;
    long long user = 0, system = 0;
    fields >> user >> system;
    if (!fields) return -1;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
  }

  // Waits for the end; the exit status (-1 when it did not exit by itself).
  int wait() {
    int status = 0;
    if (wait4(pid_, &status, 0, &usage_) != pid_) return -1;
    waited_ = true;
    ended_ = std::chrono::steady_clock::now();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  double wall_seconds() const { return std::chrono::duration<double>(ended_ - started_).count(); }
  // Processor time, user and system, of the whole run (seconds; after wait()).
  double cpu_seconds_used() const {
    auto seconds = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage_.ru_utime) + seconds(usage_.ru_stime);
  }
  double peak_resident_mb() const { return double(usage_.ru_maxrss) / 1024.0; }

 private:
  pid_t pid_ = -1;
  bool waited_ = false;
  std::chrono::steady_clock::time_point started_, ended_;
  rusage usage_{};
};

// Writes an input script into `path`.
inline void write_script(const std::string& path, const std::string& commands) {
  std::ofstream(path) << commands;
}

}  // namespace bench
