#pragma once

// What a host can see of its own process, and the limits that it can put on it.

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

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
