#include "foundation/operating_system.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>

namespace nimbar {

namespace {

// The affinity mask of the calling thread, with room for every processor there can be.
class Taffinity_mask {
 public:
  static constexpr unsigned capacity = most_processors;
  static_assert(capacity % CPU_SETSIZE == 0);

  bool read() { return sched_getaffinity(0, sizeof sets, sets.data()) == 0; }
  bool apply() const { return sched_setaffinity(0, sizeof sets, sets.data()) == 0; }
  bool contains(unsigned processor) const { return CPU_ISSET_S(processor, sizeof sets, sets.data()); }
  void add(unsigned processor) { CPU_SET_S(processor, sizeof sets, sets.data()); }

 private:
  std::array<cpu_set_t, capacity / CPU_SETSIZE> sets{};
};

// A text that the processors of one physical core have in common. Without a topology each is a core of its own.
std::string core_of(unsigned processor) {
  const std::string number = std::to_string(processor);
  std::string siblings;
  std::ifstream("/sys/devices/system/cpu/cpu" + number + "/topology/thread_siblings_list") >> siblings;
  return siblings.empty() ? number : siblings;
}

// Runs the command with these descriptors as its standard input, output and error. Its process id, or 0.
pid_t spawn(std::vector<std::string>& command, const std::array<int, 3>& streams) {
  std::vector<char*> arguments(command.size() + 1, nullptr);
  for (std::size_t i = 0; i < command.size(); i++) arguments[i] = command[i].data();
  const std::array<char*, 1> no_environment{};

  posix_spawn_file_actions_t actions;
  int error = posix_spawn_file_actions_init(&actions);
  if (error != 0) return 0;
  for (int i = 0; i < 3 && error == 0; i++) error = posix_spawn_file_actions_adddup2(&actions, streams[i], i);
  pid_t child = 0;
  if (error == 0)
    error = posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(), no_environment.data());
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? child : 0;
}

// Those by which a user or the system asks a process to end.
constexpr std::array ending_signals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

std::size_t in_whole_huge_pages(std::size_t bytes) {
  return (bytes + huge_page_size - 1) / huge_page_size * huge_page_size;
}

}  // namespace

Tprocessors get_CPU_info_from_os() {
  Taffinity_mask allowed;
  if (!allowed.read()) return {};

  Tprocessors processors;
  std::set<std::string> cores;
  std::vector<unsigned> siblings;
  for (unsigned processor = 0; processor < Taffinity_mask::capacity; processor++) {
    if (!allowed.contains(processor)) continue;
    const bool is_new_core = cores.insert(core_of(processor)).second;
    (is_new_core ? processors.logical : siblings).push_back(processor);
  }
  processors.physical_cores = cores.size();
  processors.logical.insert(processors.logical.end(), siblings.begin(), siblings.end());
  return processors;
}

bool place_thread_on(unsigned processor) {
  Taffinity_mask allowed;
  if (sched_getcpu() == static_cast<int>(processor) || !allowed.read() || !allowed.contains(processor)) return true;

  Taffinity_mask only;
  only.add(processor);
  return only.apply() && allowed.apply();
}

void sleep_while_equal(std::atomic<unsigned>& word, unsigned value) {
  syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

void wake_all(std::atomic<unsigned>& word) {
  syscall(SYS_futex, &word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// This fails only for want of memory, which a process that has just loaded the library is not short of.
void run_around_forks(void (*before)(), void (*after)()) { pthread_atfork(before, after, after); }

void* map_huge_pages(std::size_t bytes) {
  bytes = in_whole_huge_pages(bytes);
  // Only aligned ranges get huge pages, so map one page more and trim both ends.
  void* mapping = mmap(nullptr, bytes + huge_page_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;

  const std::size_t lead = -reinterpret_cast<std::uintptr_t>(mapping) % huge_page_size;
  char* pages = static_cast<char*>(mapping) + lead;
  if (lead > 0) munmap(mapping, lead);
  munmap(pages + bytes, huge_page_size - lead);
  madvise(pages, bytes, MADV_HUGEPAGE);
  return pages;
}

void unmap_huge_pages(void* pages, std::size_t bytes) { munmap(pages, in_whole_huge_pages(bytes)); }

Tending_signals_held::Tending_signals_held() {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal : ending_signals) sigaddset(&ending, signal);
  sigaddset(&ending, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &ending, &previous);
}

Tending_signals_held::~Tending_signals_held() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }

bool ending_signal_waits() {
  sigset_t waiting;
  if (sigpending(&waiting) != 0) return false;
  return std::ranges::any_of(ending_signals, [&](int signal) { return sigismember(&waiting, signal) == 1; });
}

void pause_for_milliseconds(unsigned milliseconds) {
  timespec pause = {.tv_sec = milliseconds / 1000, .tv_nsec = (milliseconds % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

Tdescriptor::~Tdescriptor() {
  if (number >= 0) close(number);
}

FILE* Tdescriptor::into_stream(const char* mode) {
  FILE* fp = fdopen(number, mode);
  if (fp != nullptr) number = -1;
  return fp;
}

bool Tfilter_process::start(std::vector<std::string> command, const Tdescriptor& input) {
  finish();
  succeeded = false;

  // Made in this order, no descriptor is overwritten in the child before its turn, even if the host has closed its own
  // standard streams and their numbers are handed out here.
  std::array<int, 2> pipe_ends{};
  if (pipe2(pipe_ends.data(), O_CLOEXEC) != 0) return false;
  output = Tdescriptor(pipe_ends[0]);
  const Tdescriptor childs_end(pipe_ends[1]);
  complaints = Tdescriptor(memfd_create("complaints", MFD_CLOEXEC));

  if (complaints) child = spawn(command, {input.get(), childs_end.get(), complaints.get()});
  return child != 0;
}

ssize_t Tfilter_process::read(std::span<char> buffer) {
  if (child != 0) {
    const ssize_t count = TEMP_FAILURE_RETRY(::read(output.get(), buffer.data(), buffer.size()));
    if (count != 0) return count;
    finish();
  }
  return succeeded ? 0 : -1;
}

void Tfilter_process::finish() {
  output = {};  // a child that is still writing ends at the broken pipe
  if (child == 0) return;

  // A host that ignores SIGCHLD, or reaps every child itself, leaves us no status. Then silence means success.
  int status = 0;
  const bool has_status = TEMP_FAILURE_RETRY(waitpid(child, &status, 0)) == child;
  succeeded = has_status ? status == 0 : lseek(complaints.get(), 0, SEEK_END) == 0;
  child = 0;
  complaints = {};
}

}  // namespace nimbar
