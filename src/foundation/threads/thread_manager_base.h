#pragma once

#include <vector>

#include "foundation/threads/parallel_control.h"
#include "foundation/threads/team_barrier.h"

namespace nimbar {

// One thread's piece [start_index, stop_index) of a range. In whole blocks it runs to stop_index_aligned.
struct Tthread_chunk {
  unsigned thread_id = 0;
  unsigned start_index = 0;
  unsigned stop_index = 0;
  unsigned stop_index_aligned = 0;
  unsigned length = 0;

  // 0 for a thread without work, even if the padding of the range lies in its piece.
  unsigned length_aligned() const { return length == 0 ? 0 : stop_index_aligned - start_index; }
};

// The base of every object whose operations run in all threads of a team. The threads follow one control flow, take
// their shares of a loop from `get_thread_chunk`, and leave what is done once to thread 0. They must pass the same
// barriers in the same order, so whatever decides about a barrier has to be written before an earlier one.
//
// Without a reservation the team is the calling thread alone. Managers are made, reserved and cleared outside a team.
class Tthread_manager_base {
 public:
  Tthread_manager_base();
  // A reservation stays with the object that made it.
  Tthread_manager_base(const Tthread_manager_base&) : Tthread_manager_base() {}
  Tthread_manager_base& operator=(const Tthread_manager_base&) noexcept { return *this; }
  virtual ~Tthread_manager_base();

  static unsigned number_of_physical_cores();
  static unsigned number_of_logical_processors();

  void reserve_threads(const Tparallel_control& request);
  void clear_threads();
  unsigned team_size() const { return team_size_; }
  // The request that gives another manager a team of the same size.
  Tparallel_control get_parallel_control() const { return {.threads = registered ? parallel_control.threads : 1}; }

  static unsigned thread_id() { return thread_id_; }
  static bool is_first_thread() { return thread_id_ == 0; }
  void assign_thread(unsigned id) const;

  // Cuts [0, size) into contiguous pieces, one per thread in their order, that start at multiples of the alignment.
  Tthread_chunk get_thread_chunk(unsigned size, unsigned alignment = 1) const;

  // The barriers, for short and for long waits. They throw Tteam_abandoned if another thread has failed.
  void sync_threads() const { meet(Twaiting::busy); }
  void lazy_sync_threads() const { meet(Twaiting::lazy); }
  // After the barrier, the given thread sets `time` to the clock reading minus `start`.
  void sync_threads_and_get_time_difference(double& time, const double& start, unsigned thread) const;
  void lazy_sync_threads_and_get_time_difference(double& time, const double& start, unsigned thread) const;

  // Thread 0 does the work while the others wait for it.
  template <class Twork>
  void on_first_thread(Twork work) const {
    if (is_first_thread()) work();
    sync_threads();
  }

  // There is no GPU support. Every thread of a team calls the first two hooks when it starts and ends.
  virtual void reserve_on_GPU() {}
  virtual void clear_on_GPU() {}
  void connect_to_GPU() {}
  void disconnect_from_GPU() {}
  unsigned get_number_of_CPU_threads_on_used_GPU() const { return 0; }
  double free_memory_on_GPU() const { return 0.0; }
  double available_memory_on_GPU(double) const { return 0.0; }

 private:
  friend class Tthread_team;

  static unsigned processor_of_core(unsigned core);
  void meet(Twaiting waiting) const;
  void unregister();

  // Those that hold a reservation.
  static std::vector<Tthread_manager_base*>& list_of_thread_managers;

  static inline constinit thread_local unsigned thread_id_ = 0;
  static inline constinit thread_local unsigned team_size_set_by_Tthread_manager_active = 0;  // 0 outside a team
  // All managers of a team share its barrier, so that a failure can release the threads wherever they wait.
  static inline constinit thread_local Tteam_barrier* barrier_of_team = nullptr;

  Tparallel_control parallel_control;
  unsigned team_size_ = 1;
  bool registered = false;
};

// Holds a manager's reservation of threads.
class Tthread_reservation {
 public:
  Tthread_reservation(Tthread_manager_base& reserving_manager, const Tparallel_control& request)
      : manager(reserving_manager) {
    manager.reserve_threads(request);
  }
  ~Tthread_reservation() { manager.clear_threads(); }
  Tthread_reservation(const Tthread_reservation&) = delete;
  Tthread_reservation& operator=(const Tthread_reservation&) = delete;

 private:
  Tthread_manager_base& manager;
};

}  // namespace nimbar
