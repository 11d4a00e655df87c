#pragma once

#include <algorithm>
#include <functional>
#include <utility>

#include "foundation/threads/thread_manager_active.h"

namespace nimbar::test {

// A request for that many threads, or for as many as the machine allows.
inline Tparallel_control up_to(unsigned threads) {
  return {.threads = static_cast<int>(std::min(threads, Tthread_manager_base::number_of_logical_processors()))};
}

// Runs a function in every thread of a team.
class Tteam : public Tthread_manager_active {
 public:
  explicit Tteam(const Tparallel_control& request) { reserve_threads(request); }

  void run(std::function<void()> work_of_thread) {
    work = std::move(work_of_thread);
    start_threads();
  }

 private:
  void thread_entry() override { work(); }

  std::function<void()> work;
};

}  // namespace nimbar::test
