#include "interfaces/flat/call_lock.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>

#include "foundation/operating_system.h"

namespace nimbar {

namespace {

// A ticket lock: each call draws the next ticket and waits until it is served. Apart from the waits, everything here is
// touched with the mutex held, the wakes too: so a fork, which holds the mutex, leaves the child a whole lock. The
// child keeps the tickets that the threads it lacks have drawn, and a call of its own would wait for them for ever. But
// where every ticket has been served, no thread was in a call or waiting for one, and the child is free to call.
struct Tturns {
  std::mutex mutex;
  std::condition_variable served_changed;
  std::uint64_t drawn = 0;
  std::uint64_t served = 0;  // the ticket that holds the turn, if one has been drawn for it
};

// Made on first use, so that it is ready even for the static objects of a host, and never destroyed, so that it is
// there for threads that call while the host ends, and after the library has freed its other state. It lies in the
// library's own storage, which goes when the library is unloaded.
Tturns& turns() {
  alignas(Tturns) static unsigned char storage[sizeof(Tturns)];
  static auto& turns = *new (storage) Tturns;
  return turns;
}

constinit thread_local bool holds_turn = false;

void hold_turns_across_fork() { turns().mutex.lock(); }
void release_turns_after_fork() { turns().mutex.unlock(); }

// Runs when the library is loaded, before any thread can call it.
[[gnu::constructor]] void make_turns_whole_in_children() {
  run_around_forks(hold_turns_across_fork, release_turns_after_fork);
}

}  // namespace

Tcall_lock::Theld_cancellation::Theld_cancellation(bool hold) : held(hold) {
  if (held) pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
}

Tcall_lock::Theld_cancellation::~Theld_cancellation() {
  if (held) pthread_setcancelstate(previous, nullptr);
}

Tcall_lock::Tcall_lock() : outermost(!holds_turn), cancellation(outermost) {
  if (!outermost) return;
  Tturns& turns = nimbar::turns();
  std::unique_lock lock(turns.mutex);
  const std::uint64_t ticket = turns.drawn++;
  turns.served_changed.wait(lock, [&] { return turns.served == ticket; });
  holds_turn = true;
}

Tcall_lock::~Tcall_lock() {
  if (!outermost) return;
  holds_turn = false;
  Tturns& turns = nimbar::turns();
  const std::lock_guard lock(turns.mutex);
  turns.served++;
  turns.served_changed.notify_all();
}

bool Tcall_lock::take_for_good() {
  Tturns& turns = nimbar::turns();
  const std::lock_guard lock(turns.mutex);
  if (turns.drawn != turns.served) return false;
  turns.drawn++;
  return true;
}

unsigned Tcall_lock::waiting() {
  Tturns& turns = nimbar::turns();
  const std::lock_guard lock(turns.mutex);
  return turns.drawn > turns.served ? turns.drawn - turns.served - 1 : 0;
}

}  // namespace nimbar
