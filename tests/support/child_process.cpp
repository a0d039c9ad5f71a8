/*
 * Runs child processes with fork and execvp, waits for them against a deadline, and brings up an X
 * server on top of that. The pid_ field ties the calls together: start() sets it, wait() puts it
 * back to -1 once the child is reaped, and signalling, the processor time and the destructor act
 * only while it is positive. run_program() is start() and wait() on a local object, whose
 * destructor kills a child that overran. VirtualDisplay::start() also reads a pipe to learn the
 * display number.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

std::string find_program(const std::string& name) {
  const char* path = getenv("PATH");
  std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  // With PATH "/a:/b" (size 5) the ends are 2 and 5, so start becomes 3, then 6, which is past the
  // size and ends the loop.
  while (start <= directories.size()) {
    size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    std::string candidate = directories.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_text_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool ChildProcess::start(const std::vector<std::string>& argv,
                         const std::vector<std::pair<std::string, std::string>>& environment,
                         const std::string& out_path, const std::string& err_path, int keep_fd) {
  // The words point into argv's own strings, which outlive the call; execvp finds the end of the
  // list by the null pointer.
  std::vector<char*> words;
  for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);
  // Taken before the fork, so wall_seconds() includes the cost of fork and exec.
  started_ = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    for (const auto& [name, value] : environment) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, 0);
    if (!out_path.empty()) {
      int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) dup2(out, 1);
    }
    if (!err_path.empty()) {
      int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) dup2(err, 2);
    }
    // Closes the test's other descriptors and the originals left by the dup2 calls, so that the
    // child holds no file or pipe end of the test open by accident.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != keep_fd) close(fd);
    }
    // The groups change while the process still has the right to do so; after setuid to an
    // ordinary user, setgroups and setgid would be refused.
    if (group_ != gid_t(-1) && (setgroups(0, nullptr) != 0 || setgid(group_) != 0)) _exit(126);
    if (user_ != uid_t(-1) && setuid(user_) != 0) _exit(126);
    // The test's own handlers are not the child's.
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    // Returns only on failure. start() has then already reported true, so a program that cannot be
    // run shows up as exit status 127 from wait(). _exit skips the test's exit handlers and its
    // copied output buffers.
    execvp(words[0], words.data());
    _exit(127);
  }
  pid_ = pid;
  return true;
}

// Looks for the end before it checks the deadline, so a wait of 0 seconds still reaps a child that
// has already ended. On a timeout pid_ and `status` stay as they were, and wait() can be called
// again.
bool ChildProcess::wait(double seconds, int& status) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // A descriptor of the child that turns readable at its end, so that the end is seen at
  // once and not at the next look of a loop (a benchmark times the child by it); without one
  // (a kernel older than 5.3), a look every millisecond.
  const int handle = pid_ > 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid_, 0)) : -1;
  bool ended = false;
  while (pid_ > 0) {
    int raw = 0;
    rusage usage{};
    if (wait4(pid_, &raw, WNOHANG, &usage) == pid_) {
      ended_ = std::chrono::steady_clock::now();
      usage_ = usage;
      // The system may reuse the number once the child is reaped; -1 keeps signal() and the
      // destructor from hitting a stranger.
      pid_ = -1;
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      ended = true;
      break;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                              std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (handle >= 0) {
      pollfd end{handle, POLLIN, 0};
      poll(&end, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  if (handle >= 0) close(handle);
  return ended;
}

double ChildProcess::age() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

double ChildProcess::cpu_seconds() const {
  if (pid_ <= 0) return -1;
  const std::string text = read_text_file("/proc/" + std::to_string(pid_) + "/stat");
  // The name is in parentheses and may itself hold spaces or a ')', so the fields are counted from
  // the last one.
  const size_t name_end = text.rfind(')');
  if (name_end == std::string::npos || name_end + 2 > text.size()) return -1;
  std::istringstream fields(text.substr(name_end + 2));
  std::string field;
  // After the name: the state, fields 4 to 13, then the user (14) and system (15) times.
  for (int i = 3; i <= 13; ++i) fields >> field;
  long long user = 0, system = 0;
  fields >> user >> system;
  if (!fields) return -1;
  // The times are in clock ticks: 250 ticks at 100 a second are 2.5 seconds.
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void ChildProcess::signal(int signal_number) {
  if (pid_ > 0) kill(pid_, signal_number);
}

int run_program(const std::vector<std::string>& argv,
                const std::vector<std::pair<std::string, std::string>>& environment,
                const std::string& out_path, const std::string& err_path, double seconds,
                uid_t user, gid_t group) {
  ChildProcess child;
  child.run_as(user, group);
  if (!child.start(argv, environment, out_path, err_path)) return -1;
  int status = -1;
  if (!child.wait(seconds, status)) return -1;
  return status;
}

// A server still alive after ten seconds keeps its pid_, and the destructor of server_ kills it.
void VirtualDisplay::stop() {
  server_.signal(SIGTERM);
  int status = 0;
  server_.wait(10, status);
}

bool VirtualDisplay::start(std::string& problem, int width, int height,
                           const std::vector<std::string>& options) {
  std::string xvfb = find_program("Xvfb");
  if (xvfb.empty()) {
    problem = "Xvfb is not installed (Debian package xvfb)";
    return false;
  }
  int ends[2];
  if (pipe(ends) != 0) {
    problem = "no pipe";
    return false;
  }
  // -displayfd: the server takes the first free display number and writes it on the pipe
  // once it accepts clients, so that parallel tests never meet on one display.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> argv{xvfb,        "-displayfd", std::to_string(ends[1]),
                                "-screen",   "0",          screen,
                                "-nolisten", "tcp",        "-noreset"};
  argv.insert(argv.end(), options.begin(), options.end());
  // The write end stays open in the child under the same number that argv names.
  bool started = server_.start(argv, {}, "/dev/null", "/dev/null", ends[1]);
  // With the test's own write end closed, a server that dies early gives end of file at the read
  // below, not a wait for the full 20 seconds.
  close(ends[1]);
  if (!started) {
    close(ends[0]);
    problem = "Xvfb could not be started";
    return false;
  }
  std::string number;
  pollfd wanted{ends[0], POLLIN, 0};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The number may arrive in pieces; only the newline shows that it is complete, so "1" is not
  // taken for display 1 when "12" is on its way.
  while (number.empty() || number.back() != '\n') {
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                       deadline - std::chrono::steady_clock::now())
                       .count());
    if (left <= 0 || poll(&wanted, 1, left) <= 0) break;
    char c;
    if (read(ends[0], &c, 1) != 1) break;
    number += c;
  }
  close(ends[0]);
  if (number.empty() || number.back() != '\n') {
    problem = "Xvfb did not come up";
    return false;
  }
  number.pop_back();
  name_ = ":" + number;
  return true;
}
