#include "foundation/operating_system.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <stdio_ext.h>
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
#include <mutex>
#include <new>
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

// The descriptors of the library. Its mutex is held across every fork, so that the child finds the list whole; and
// across the making or closing of a listed descriptor where that cannot wait, so that no fork comes between the two
// steps: a child would keep a descriptor that is open and no longer listed, and turn away one that is closed and still
// listed, whose number the host may have been handed for a file of its own by then.
class Tdescriptor_list {
 public:
  std::mutex mutex;

  // With the mutex held. False if there is no memory for the entry.
  bool add(int descriptor) noexcept {
    try {
      descriptors.insert(descriptor);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  void remove(int descriptor) noexcept { descriptors.erase(descriptor); }

  // In a child that a fork has made of a process with threads: only calls that are safe in a signal handler, and
  // nothing that allocates. The numbers stay taken, so that the child's own files cannot get them, and a stream that
  // the child flushes writes nowhere.
  void turn_away() const noexcept {
    if (descriptors.empty()) return;
    int nowhere = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nowhere < 0) nowhere = memfd_create("nowhere", MFD_CLOEXEC);
    for (const int descriptor : descriptors)
      if (nowhere < 0 || dup3(nowhere, descriptor, O_CLOEXEC) < 0) close(descriptor);
    if (nowhere >= 0) close(nowhere);
  }

 private:
  std::set<int> descriptors;
};

// Never destroyed, so that it is there for threads that call while the host ends, and after the library has freed its
// other state. It lies in the library's own storage, which goes when the library is unloaded.
Tdescriptor_list& listed() {
  alignas(Tdescriptor_list) static unsigned char storage[sizeof(Tdescriptor_list)];
  static auto& list = *new (storage) Tdescriptor_list;
  return list;
}

void hold_list_across_fork() { listed().mutex.lock(); }
void release_list_in_parent() { listed().mutex.unlock(); }
void turn_listed_away_in_child() {
  listed().turn_away();
  listed().mutex.unlock();
}

// Runs when the library is loaded, before it can hold a descriptor. The handlers go with the library when it is
// unloaded.
[[gnu::constructor]] void turn_descriptors_away_in_children() {
  listed();
  pthread_atfork(hold_list_across_fork, release_list_in_parent, turn_listed_away_in_child);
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

// A write beyond the limit of file size has failed meanwhile, and its caller reports that: the signal that came with it
// is dropped, unless the thread held it off before.
Tending_signals_held::~Tending_signals_held() {
  if (sigismember(&previous, SIGXFSZ) == 0) {
    sigset_t limit;
    sigemptyset(&limit);
    sigaddset(&limit, SIGXFSZ);
    const timespec at_once = {};
    while (sigtimedwait(&limit, nullptr, &at_once) == SIGXFSZ) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

bool Tending_signals_held::has_ending_signal() const {
  sigset_t waiting;
  if (sigpending(&waiting) != 0) return false;
  return std::ranges::any_of(ending_signals, [&](int signal) {
    return sigismember(&waiting, signal) == 1 && sigismember(&previous, signal) == 0;
  });
}

void pause_for_milliseconds(unsigned milliseconds) {
  timespec pause = {.tv_sec = milliseconds / 1000, .tv_nsec = (milliseconds % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

class Tdescriptor::Tlisting {
 public:
  Tlisting() : lock(listed().mutex) {}

 private:
  std::lock_guard<std::mutex> lock;
};

Tdescriptor::Tdescriptor(int descriptor) : Tdescriptor(descriptor, Tlisting()) {}

Tdescriptor::Tdescriptor(int descriptor, const Tlisting&) : number(descriptor) {
  if (number < 0 || listed().add(number)) return;
  close(std::exchange(number, -1));
  errno = ENOMEM;
}

Tdescriptor Tdescriptor::open_at_once(const char* filename, int flags, mode_t permissions) {
  int error = 0;
  Tdescriptor file;
  {
    const Tlisting listing;
    file = Tdescriptor(open(filename, flags | O_NONBLOCK | O_CLOEXEC, permissions), listing);
    error = errno;
  }
  errno = error;
  return file;
}

Tdescriptor::~Tdescriptor() {
  if (number < 0) return;
  const Tlisting listing;
  listed().remove(number);
  close(number);
}

// The stream takes the descriptor over, and with it the entry in the list.
FILE* Tdescriptor::into_stream(const char* mode) {
  FILE* fp = fdopen(number, mode);
  if (fp != nullptr) number = -1;
  return fp;
}

FILE* open_listed_stream(const char* filename, const char* mode) {
  FILE* fp = std::fopen(filename, mode);
  if (fp == nullptr) return nullptr;
  bool is_listed = false;
  {
    const std::lock_guard lock(listed().mutex);
    is_listed = listed().add(fileno(fp));
  }
  if (is_listed) return fp;
  std::fclose(fp);
  errno = ENOMEM;
  return nullptr;
}

int close_listed_stream(FILE* fp) {
  const int descriptor = fileno(fp);
  // A stream of its own kind closes its descriptors as they were made.
  if (descriptor < 0) return std::fclose(fp);
  // Writing out may wait, which forks must not. What is left for std::fclose to do does not wait.
  const bool is_flushed = __fwriting(fp) == 0 || std::fflush(fp) == 0;
  const std::lock_guard lock(listed().mutex);
  listed().remove(descriptor);
  const bool is_closed = std::fclose(fp) == 0;
  return is_flushed && is_closed ? 0 : EOF;
}

bool Tfilter_process::start(std::vector<std::string> command, const Tdescriptor& input) {
  finish();
  succeeded = false;

  // Made in this order, no descriptor is overwritten in the child before its turn, even if the host has closed its own
  // standard streams and their numbers are handed out here. None of them waits, so forks wait meanwhile: a child that
  // kept a copy of the pipe's writing end would hold off its end, or of its reading end, the broken pipe.
  Tdescriptor reading_end, childs_end, messages;
  {
    const Tdescriptor::Tlisting listing;
    std::array<int, 2> pipe_ends{};
    if (pipe2(pipe_ends.data(), O_CLOEXEC) != 0) return false;
    reading_end = Tdescriptor(pipe_ends[0], listing);
    childs_end = Tdescriptor(pipe_ends[1], listing);
    messages = Tdescriptor(memfd_create("complaints", MFD_CLOEXEC), listing);
  }
  output = std::move(reading_end);
  complaints = std::move(messages);

  if (output && childs_end && complaints) child = spawn(command, {input.get(), childs_end.get(), complaints.get()});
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
