#pragma once

// Hosts may call from any number of threads, but what the calls share is unguarded: the handles and their objects and
// configurations, the display level, the random generator, the open files. So the calls of a process take turns.

namespace nimbar {

// Waits for the call that runs and holds the turn while it lives, unless the calling thread holds it already: a call
// that enters the library through another exported function, as the Java natives do, takes its turn once. The threads
// that a call starts must never make one, for they would wait for the call that waits for them.
class Tcall_lock {
 public:
  Tcall_lock();
  ~Tcall_lock();
  Tcall_lock(const Tcall_lock&) = delete;
  Tcall_lock& operator=(const Tcall_lock&) = delete;

 private:
  bool outermost;
};

}  // namespace nimbar
