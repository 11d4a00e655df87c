#include "foundation/threads/thread_manager_active.h"

#include <cxxabi.h>
#include <pthread.h>

#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "foundation/console.h"
#include "foundation/operating_system.h"

namespace nimbar {

// The threads of one call of `start_threads`.
class Tthread_team {
 public:
  explicit Tthread_team(Tthread_manager_active& owner) : thread_manager(owner), barrier(owner.team_size()) {}

  void run() {
    std::vector<Tthread_parameter> threads(thread_manager.team_size());
    unsigned created = 1;
    const auto join_created = [&] {
      for (unsigned id = 1; id < created; id++) attempt([&] { join(threads[id]); });
    };
    try {
      if (attempt([&] {
            for (; created < threads.size(); created++) create(threads[created], created);
          }))
        work(0);
    } catch (abi::__forced_unwind&) {
      // The others use this team until they end, and have left their waits.
      join_created();
      throw;
    }
    join_created();
    if (first_failure) std::rethrow_exception(first_failure);
  }

 private:
  using Tbase = Tthread_manager_base;

  struct Tthread_parameter {
    Tthread_team* team;
    unsigned thread_id;
    pthread_t handle;
  };

  static void* call_thread(void* argument) {
    const auto* parameter = static_cast<Tthread_parameter*>(argument);
    parameter->team->work(parameter->thread_id);
    return nullptr;
  }

  void create(Tthread_parameter& thread, unsigned id) {
    thread = {this, id, {}};
    if (pthread_create(&thread.handle, nullptr, call_thread, &thread) != 0)
      flush_exit(ERROR_UNSPECIFIED, "Number of requested threads could not be created.");
  }

  static void join(const Tthread_parameter& thread) {
    if (pthread_join(thread.handle, nullptr) != 0) flush_exit(ERROR_UNSPECIFIED, "Could not join running threads.");
  }

  void work(unsigned id) {
    Tbase::team_size_set_by_Tthread_manager_active = thread_manager.team_size();
    Tbase::barrier_of_team = &barrier;

    if (!attempt([&] { set_up(id); }))
      flush_info(1, "\nException during thread setup.");
    else if (!attempt([&] { thread_manager.thread_entry(); }))
      flush_info(1, "\nThread entry %d has thrown an exception...", id);
    attempt([] {
      for (Tbase* manager : Tbase::list_of_thread_managers) manager->clear_on_GPU();
    });

    Tbase::team_size_set_by_Tthread_manager_active = 0;
    Tbase::barrier_of_team = nullptr;
  }

  void set_up(unsigned id) const {
    thread_manager.assign_thread(id);

    const unsigned core =
        (id + thread_manager.parallel_control.thread_id_offset) % Tbase::number_of_logical_processors();
    if (id == 0) flush_info(2, "\nLogical cores 0 and 1 reside on physical cores 0 and 1.");
    flush_info(2, "\nThread %d uses core %d.", id, core);
    place_on(core);

    for (Tbase* manager : Tbase::list_of_thread_managers) {
      manager->assign_thread(id);
      manager->reserve_on_GPU();
    }
  }

  // A thread that works alone is placed only once. If the scheduler has moved it since, the core was wanted by others,
  // such as the lone threads of other processes, and going back for every cell would make them all wait.
  void place_on(unsigned core) const {
    static thread_local std::optional<unsigned> core_of_lone_thread;
    if (thread_manager.team_size() == 1 && std::exchange(core_of_lone_thread, core) == core) return;
    if (!place_thread_on(Tbase::processor_of_core(core)))
      flush_exit(ERROR_UNSPECIFIED, "set_realtime() failed while setting thread affinity.\n");
  }

  // False if the step fails, which ends the team. Leaving a barrier because another thread has failed does not count.
  // A thread that is cancelled, or ends itself, fails the team too, but unwinds on: the runtime ends the process if a
  // handler swallows that.
  template <class Tstep>
  bool attempt(Tstep step) {
    try {
      step();
    } catch (const Tteam_abandoned&) {
    } catch (abi::__forced_unwind&) {
      fail(std::make_exception_ptr(std::string("A thread of the team has ended before its work was done.")));
      throw;
    } catch (...) {
      fail(std::current_exception());
      return false;
    }
    return true;
  }

  void fail(std::exception_ptr failure) {
    const std::lock_guard lock(failure_mutex);
    if (!first_failure) first_failure = std::move(failure);
    barrier.abandon();
  }

  Tthread_manager_active& thread_manager;
  Tteam_barrier barrier;
  std::mutex failure_mutex;
  std::exception_ptr first_failure;
};

void Tthread_manager_active::start_threads() { Tthread_team(*this).run(); }

}  // namespace nimbar
