#pragma once

#include "foundation/threads/thread_manager_base.h"

namespace nimbar {

// A manager that owns the work of a team. It and every other manager that holds a reservation must have reserved the
// same number of threads.
class Tthread_manager_active : public Tthread_manager_base {
 public:
  // Runs `thread_entry` in every thread of a new team, whose thread 0 is the caller. If a thread fails, the others
  // leave at their next barrier, and the first failure is raised here once all have ended. A failing thread unwinds
  // while the others still run, so what they share must not live on its stack.
  void start_threads();

 protected:
  virtual void thread_entry() = 0;

  friend class Tthread_team;
};

}  // namespace nimbar
