#pragma once

// Hosts may call from any number of threads, but what the calls share is unguarded: the handles and their objects and
// configurations, the display level, the random generator, the open files. So the calls of a process take turns, in the
// order in which they come: a thread that calls back to back lets the calls that wait go first.

namespace nimbar {

// Waits for the calls that came before and holds the turn while it lives, unless the calling thread holds it already: a
// call that enters the library through another exported function, as the Java natives do, takes its turn once. The
// threads that a call starts must never make one, for they would wait for the call that waits for them.
//
// The outermost one also holds off the cancellation of its thread, from the wait on: unwinding would leave the call
// half way, with what the calls share changed in part and no failure value for the host. A cancel that comes meanwhile
// acts at the next cancellation point after the call.
class Tcall_lock {
 public:
  Tcall_lock();
  ~Tcall_lock();
  Tcall_lock(const Tcall_lock&) = delete;
  Tcall_lock& operator=(const Tcall_lock&) = delete;

  // Takes the turn and never gives it back, unless a call runs or waits. For the end of the library.
  static bool take_for_good();
  // The number of calls that wait for their turn.
  static unsigned waiting();

 private:
  // Restores the cancellation state of the thread.
  class Theld_cancellation {
   public:
    explicit Theld_cancellation(bool hold);
    ~Theld_cancellation();
    Theld_cancellation(const Theld_cancellation&) = delete;
    Theld_cancellation& operator=(const Theld_cancellation&) = delete;

   private:
    bool held;
    int previous = 0;
  };

  bool outermost;
  Theld_cancellation cancellation;
};

}  // namespace nimbar
