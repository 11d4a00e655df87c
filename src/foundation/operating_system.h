#pragma once

// What the library needs of Linux beyond the C++ standard library.

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace nimbar {

// The processors that an affinity mask can name, on any machine that Linux can be built for.
inline constexpr unsigned most_processors = 8192;

struct Tprocessors {
  // The logical processors that the calling thread may run on: first one of each physical core, then their siblings.
  // Empty if the system does not tell.
  std::vector<unsigned> logical;
  unsigned physical_cores = 0;
};

Tprocessors get_CPU_info_from_os();

// Moves the calling thread to the processor and leaves the scheduler free to move it on; the thread's affinity mask is
// afterwards what it was. A processor outside that mask is passed over. False if the system refuses.
bool place_thread_on(unsigned processor);

// Sleeps until `wake_all` is called on the word, unless the word differs from `value`. May return early.
void sleep_while_equal(std::atomic<unsigned>& word, unsigned value);
void wake_all(std::atomic<unsigned>& word);

// Has `before` run ahead of every fork of the process, in the thread that forks, and `after` in both processes once
// the child exists: so a lock that `before` takes is held across the fork, and the child, which has only that thread,
// finds what the lock guards whole. The functions are no longer called once the library is unloaded.
void run_around_forks(void (*before)(), void (*after)());

// Zeroed memory straight from the system, on huge pages where it grants them; null if there is none. The size is
// rounded up to whole pages.
inline constexpr std::size_t huge_page_size = std::size_t{2} << 20;
void* map_huge_pages(std::size_t bytes);
void unmap_huge_pages(void* pages, std::size_t bytes);

// Holds off, in the calling thread, the signals by which a user or the system asks a process to end: those that come
// meanwhile act when it ends. For steps that must be done in full or not at all. The one by which the system ends a
// process that writes beyond its limit of file size is held off too, and dropped: the write fails instead, for the
// caller to report.
class Tending_signals_held {
 public:
  Tending_signals_held();
  ~Tending_signals_held();
  Tending_signals_held(const Tending_signals_held&) = delete;
  Tending_signals_held& operator=(const Tending_signals_held&) = delete;

  // Whether such a signal has come meanwhile, and will act when this ends: one that the thread held off already
  // waits for longer.
  bool has_ending_signal() const;

 private:
  sigset_t previous{};
};

void pause_for_milliseconds(unsigned milliseconds);

// Every descriptor that the library holds, alone or inside a stream, is listed from its making until its closing, and
// in a child that a fork makes each one leads to "/dev/null" instead. Such a child never calls the library while a call
// of another thread has the files open: the turn is held by a thread that the child lacks. What the child inherits of
// them could only harm: exit() would flush its copies of the stream buffers into the parent's files and set read
// streams back, and an open copy keeps the parent's open file description alive, with the locks that it holds. A
// descriptor that a fork catches between its making and its listing stays in the child, but nothing has been written
// to it or read from it by then.

// Owns a file descriptor, unless it is negative. Lists it, and is invalid if that fails.
class Tdescriptor {
 public:
  Tdescriptor() = default;
  explicit Tdescriptor(int descriptor);
  Tdescriptor(Tdescriptor&& other) noexcept : number(std::exchange(other.number, -1)) {}
  Tdescriptor& operator=(Tdescriptor other) noexcept {
    std::swap(number, other.number);
    return *this;
  }
  ~Tdescriptor();

  // Opens with O_NONBLOCK while forks wait, so that no child gets the descriptor unlisted: for a file whose open
  // description holds a turn that a child must not keep. Opening so does not wait for a pipe. Sets errno on failure.
  static Tdescriptor open_at_once(const char* filename, int flags, mode_t permissions = 0);

  explicit operator bool() const { return number >= 0; }
  int get() const { return number; }
  // Hands the descriptor over to a stream, which `close_listed_stream` closes. Null on failure.
  FILE* into_stream(const char* mode);

 private:
  friend class Tfilter_process;
  class Tlisting;
  // For a descriptor made while forks wait.
  Tdescriptor(int descriptor, const Tlisting& listing);

  int number = -1;
};

// As std::fopen, and lists the stream's descriptor.
FILE* open_listed_stream(const char* filename, const char* mode);
// Closes a stream of a listed descriptor, or one without a descriptor. Its buffer is written out before the descriptor
// leaves the list. The result is that of std::fclose.
int close_listed_stream(FILE* fp);

// A child process that turns a file into output for us to read. It is started without a shell and without an
// environment, and none of its messages reach the host.
class Tfilter_process {
 public:
  Tfilter_process() = default;
  ~Tfilter_process() { finish(); }
  Tfilter_process(const Tfilter_process&) = delete;
  Tfilter_process& operator=(const Tfilter_process&) = delete;

  // The program is looked for on the PATH. False if it cannot be started.
  bool start(std::vector<std::string> command, const Tdescriptor& input);
  // The number of bytes read: 0 at the end of the output, and -1 there if the program has failed.
  ssize_t read(std::span<char> buffer);
  // Stops reading, and waits until the child is gone.
  void finish();

 private:
  pid_t child = 0;
  Tdescriptor output;
  Tdescriptor complaints;
  bool succeeded = false;
};

}  // namespace nimbar
