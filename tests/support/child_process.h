// Programs that a test or a benchmark starts and waits for: the built executable, cmake, a
// virtual X display. Each child is ended and reaped when its object goes, so a failed test
// leaves none running; while it runs, its age and processor time can be read, and once it has
// ended, its wall time and peak memory.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

// The path of `name` found through PATH, or "" when it is not installed.
std::string find_program(const std::string& name);

std::string read_text_file(const std::string& path);  // "" when missing
void write_text_file(const std::string& path, const std::string& text);

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Starts `argv` (argv[0] through PATH unless it holds a slash) with the environment
  // changed by `environment` (NAME, VALUE; an empty VALUE unsets NAME), standard input from
  // /dev/null, standard output and error into the files given ("" keeps the test's). `keep_fd`
  // stays open in the child (-1 for none).
  bool start(const std::vector<std::string>& argv,
             const std::vector<std::pair<std::string, std::string>>& environment,
             const std::string& out_path, const std::string& err_path, int keep_fd = -1);
  // Waits up to `seconds` for the end. True when it ended; `status` is then the exit
  // status, or 128 + the signal that ended it.
  bool wait(double seconds, int& status);
  void signal(int signal_number);
  pid_t pid() const { return pid_; }

  // Seconds since the start.
  double age() const;
  // Processor time used so far, user and system, all threads (seconds; -1 once it has gone).
  double cpu_seconds() const;
  // Of the last child that ended: from its start to the moment its end was seen, and the
  // largest resident set it had (MB).
  double wall_seconds() const { return std::chrono::duration<double>(ended_ - started_).count(); }
  double peak_resident_mb() const { return static_cast<double>(usage_.ru_maxrss) / 1024.0; }
  // Of the last child that ended: its processor time, user and system, all threads (seconds).
  double cpu_seconds_used() const {
    return static_cast<double>(usage_.ru_utime.tv_sec + usage_.ru_stime.tv_sec) +
           static_cast<double>(usage_.ru_utime.tv_usec + usage_.ru_stime.tv_usec) / 1e6;
  }
  // The next start() runs the child as this user and group (a test run as root uses it to
  // meet a directory that the program cannot write).
  void run_as(uid_t user, gid_t group) {
    user_ = user;
    group_ = group;
  }

 private:
  pid_t pid_ = -1;
  uid_t user_ = uid_t(-1);
  gid_t group_ = gid_t(-1);
  std::chrono::steady_clock::time_point started_, ended_;
  rusage usage_{};
};

// Runs a program to its end (at most `seconds`); its exit status (as ChildProcess::wait), or
// -1 when it could not start or did not end in time (it is then killed). `user` as for
// ChildProcess::run_as, uid_t(-1) for the test's own.
int run_program(const std::vector<std::string>& argv,
                const std::vector<std::pair<std::string, std::string>>& environment,
                const std::string& out_path, const std::string& err_path, double seconds,
                uid_t user = uid_t(-1), gid_t group = gid_t(-1));

// An X server without a screen (Xvfb) on a display number of its own choosing.
class VirtualDisplay {
 public:
  // A screen of width x height dots, the server started with `options` besides. False, with
  // the reason, when Xvfb is missing or does not come up.
  bool start(std::string& problem, int width = 1024, int height = 768,
             const std::vector<std::string>& options = {});
  const std::string& name() const { return name_; }  // ":N"
  // Ends the server, as when a display goes away under its clients.
  void stop();

 private:
  ChildProcess server_;
  std::string name_;
};
