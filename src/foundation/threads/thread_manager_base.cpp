/*
 * Holds each manager's reserved team size, lists the managers that have a reservation, and lets
 * the calling thread take its share of a range or pass the team's barrier. The reserved size
 * belongs to the object, while the thread's id, the running team's size and its barrier are
 * thread-local. Reserving has to come before the team starts, because a thread is accepted only
 * when both sizes agree.
 */
#include "foundation/threads/thread_manager_base.h"

#include <algorithm>
#include <cstdint>

#include "foundation/console.h"
#include "foundation/lasting.h"
#include "foundation/operating_system.h"
#include "foundation/padded_array.h"
#include "foundation/stopwatch.h"

namespace nimbar {

namespace {

Tprocessors read_processors() {
  Tprocessors found = get_CPU_info_from_os();
  if (!found.logical.empty()) return found;
  flush_warn(2, "Could not read CPU information from OS. Continuing with 1 thread.");
  // One processor, numbered 0, keeps the list non-empty, since a thread's core is found modulo its
  // length.
  return {.logical = {0}, .physical_cores = 1};
}

const Tprocessors& processors() {
  static const Tprocessors& read_once = lasting(new Tprocessors(read_processors()));
  return read_once;
}

}  // namespace

std::vector<Tthread_manager_base*>& Tthread_manager_base::list_of_thread_managers =
    lasting(new std::vector<Tthread_manager_base*>);

Tthread_manager_base::Tthread_manager_base() {
  if (team_size_set_by_Tthread_manager_active != 0)
    flush_exit(ERROR_DATA_STRUCTURE, "Trying to construct a Tthread_manager while running with %d threads.",
               team_size_set_by_Tthread_manager_active);
}

// A destroyed manager must leave the list, because each thread of the next team calls through its
// pointers.
Tthread_manager_base::~Tthread_manager_base() { unregister(); }

unsigned Tthread_manager_base::number_of_physical_cores() { return processors().physical_cores; }

unsigned Tthread_manager_base::number_of_logical_processors() { return processors().logical.size(); }

unsigned Tthread_manager_base::processor_of_core(unsigned core) { return processors().logical[core]; }

void Tthread_manager_base::reserve_threads(const Tparallel_control& request) {
  // Without the cast, a request of -1 would be compared as a huge unsigned number and refused.
  if (request.threads > static_cast<int>(number_of_logical_processors()))
    flush_exit(ERROR_DATA_MISMATCH, "%d threads requested but the system has only %d cores available.", request.threads,
               number_of_logical_processors());

  // Reserving again replaces the size but must not add a second entry.
  if (!registered) list_of_thread_managers.push_back(this);
  registered = true;
  parallel_control = {.threads = request.threads, .thread_id_offset = request.thread_id_offset};
  const int cores = static_cast<int>(number_of_physical_cores());
  // With 4 physical cores, a request of 0 gives 4 threads and -1 gives 3; with one core, -1 still
  // gives 1.
  team_size_ = request.threads > 0 ? request.threads : std::max(cores + request.threads, 1);
}

void Tthread_manager_base::clear_threads() {
  if (team_size_set_by_Tthread_manager_active != 0)
    flush_exit(ERROR_DATA_STRUCTURE, "Trying to clear a Tthread_manager that is currently running with %d threads.",
               team_size_);
  team_size_ = 1;
  unregister();
}

void Tthread_manager_base::unregister() {
  if (registered) std::erase(list_of_thread_managers, this);
  registered = false;
}

void Tthread_manager_base::assign_thread(unsigned id) const {
  if (id >= team_size_) flush_exit(ERROR_DATA_MISMATCH, "Thread %d does not fit into team of size %d", id, team_size_);
  if (team_size_ != team_size_set_by_Tthread_manager_active)
    flush_exit(ERROR_DATA_MISMATCH,
               "Current object has %d threads reserved but calling Tthread_manager_active\nobject has %d threads "
               "reserved.",
               team_size_, team_size_set_by_Tthread_manager_active);
  thread_id_ = id;
}

// Size 20 with alignment 8 makes 3 blocks. Two threads get pieces of 16: [0, 16) and [16, 20), the
// latter with an aligned stop of 24. With four threads the last gets the empty range [20, 20). The
// products are 64 bits wide because they can pass the unsigned range before they are cut to size.
Tthread_chunk Tthread_manager_base::get_thread_chunk(unsigned size, unsigned alignment) const {
  const std::uint64_t blocks = divided_upwards(size, alignment);
  const std::uint64_t piece = alignment * divided_upwards(blocks, team_size_);
  const unsigned start = std::min<std::uint64_t>(piece * thread_id_, size);
  const unsigned stop = std::min<std::uint64_t>(piece * (thread_id_ + 1), size);
  const unsigned stop_aligned = std::min(piece * (thread_id_ + 1), alignment * blocks);
  return {thread_id_, start, stop, stop_aligned, stop - start};
}

void Tthread_manager_base::meet(Twaiting waiting) const {
  // Outside a team the barrier pointer is null and the running size is 0, so a lone manager has to
  // return before both are used.
  if (team_size_ == 1) return;
  assign_thread(thread_id_);  // refuses a manager that is used outside the team it has reserved
  barrier_of_team->arrive_and_wait(waiting);
}

void Tthread_manager_base::sync_threads_and_get_time_difference(double& time, const double& start,
                                                                unsigned thread) const {
  sync_threads();
  // Only the chosen thread writes, so all threads may pass the same field.
  if (thread_id_ == thread) time = wall_time() - start;
}

void Tthread_manager_base::lazy_sync_threads_and_get_time_difference(double& time, const double& start,
                                                                     unsigned thread) const {
  lazy_sync_threads();
  if (thread_id_ == thread) time = wall_time() - start;
}

}  // namespace nimbar
