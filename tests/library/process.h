#pragma once

// What a host can see of its own process, and the limits that it can put on it.

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace nimbar::test {

inline std::set<std::string> entries_of(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

inline std::size_t address_space() {
  std::size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  return pages * getpagesize();
}

inline std::set<int> allowed_processors() {
  cpu_set_t mask = {};
  sched_getaffinity(0, sizeof mask, &mask);
  std::set<int> processors;
  for (int processor = 0; processor < CPU_SETSIZE; processor++)
    if (CPU_ISSET(processor, &mask)) processors.insert(processor);
  return processors;
}

inline void confine_to(const std::set<int>& processors) {
  cpu_set_t mask = {};
  for (const int processor : processors) CPU_SET(processor, &mask);
  sched_setaffinity(0, sizeof mask, &mask);
}

// A value for the key THREADS that this machine admits.
inline std::string threads_up_to(std::size_t most) {
  return std::to_string(std::min(most, allowed_processors().size()));
}

// The allocator of AddressSanitizer, and its leak check at the end, wait for locks that a child inherits from threads
// it does not have.
inline constexpr const char* forked_sanitizer = "AddressSanitizer cannot serve a child forked while threads allocate.";

// Whether `check` holds, asked in a child process that is ended after `seconds`: a call that waits for ever cannot hold
// up the tests. The child shares nothing with the test but what it inherits.
template <class Tcheck>
bool holds_within(unsigned seconds, Tcheck check) {
  const pid_t child = fork();
  if (child == 0) {
    alarm(seconds);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// How a program whose standard output was read through a pipe ended, and how much it printed.
struct Tprinted_run {
  bool succeeded() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

  int status = 0;      // as waitpid gives it
  unsigned lines = 0;  // that it printed in all
  // From the end of its last line to the end of its output.
  double seconds_after_last_line = 0.0;
};

// Runs `command` in `folder` with its standard output in a pipe, and sends it `signal` once it has printed `line` lines
// and `seconds` have passed, if it prints so many; 0 sends nothing. The pipe holds one page, and nothing past the line
// is read before the signal is sent: however fast the machine, the program can then have printed at most a page more,
// so that a signal sent at a line that a page of output still follows lands while it runs. The program starts with the
// default action for the signal and no signal blocked, whatever the test inherited.
inline Tprinted_run run_until_line(const std::string& folder, const std::vector<std::string>& command, int signal,
                                   unsigned line, double seconds = 0.0) {
  using Tclock = std::chrono::steady_clock;
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  int ends[2] = {};
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  if (fcntl(ends[0], F_SETPIPE_SZ, getpagesize()) < 0) throw std::runtime_error("a pipe keeps its size");
  const pid_t child = fork();
  if (child == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (signal != 0) std::signal(signal, SIG_DFL);
    if (chdir(folder.c_str()) == 0 && dup2(ends[1], STDOUT_FILENO) >= 0) execv(argv[0], argv.data());
    _exit(127);
  }
  close(ends[1]);
  Tprinted_run run;
  Tclock::time_point last_line = Tclock::now();
  char byte = 0;
  for (ssize_t got = 0; child > 0 && (got = read(ends[0], &byte, 1)) != 0;) {
    if (got < 0 && errno != EINTR) break;
    if (got < 0 || byte != '\n') continue;
    last_line = Tclock::now();
    run.lines++;
    if (run.lines != line || signal == 0) continue;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    kill(child, signal);
  }
  run.seconds_after_last_line = std::chrono::duration<double>(Tclock::now() - last_line).count();
  close(ends[0]);
  if (child < 0 || waitpid(child, &run.status, 0) != child) throw std::runtime_error("no child");
  return run;
}

class Tresource_limit {
 public:
  Tresource_limit(int limited, rlim_t value) : resource(limited) {
    getrlimit(resource, &usual);
    const rlimit lowered = {value, usual.rlim_max};
    setrlimit(resource, &lowered);
  }
  Tresource_limit(const Tresource_limit&) = delete;
  ~Tresource_limit() { setrlimit(resource, &usual); }

 private:
  int resource;
  rlimit usual = {};
};

}  // namespace nimbar::test
