#include "foundation/threads/team_barrier.h"

#include <thread>
#include <utility>

#include "foundation/operating_system.h"
#include "foundation/stopwatch.h"

namespace nimbar {

namespace {

// Waking a thread can take longer than a whole solve, above all in a virtual machine. So a waiting thread spins, then
// stays awake but offers its core to others, and sleeps only when the wait has become long.
constexpr double spin_seconds = 2e-6;
constexpr double busy_seconds = 20e-3;
constexpr double lazy_seconds = 1e-3;

// On a crowded machine that backfires: a process that is offered the core keeps it for a whole time slice, whereas a
// thread that wakes from sleep gets a core at once. So once a thread has lost a slice, its team stays awake for only
// `crowded_seconds` during the next `crowded_period`.
constexpr double time_slice = 1e-3;
constexpr double crowded_seconds = 200e-6;
constexpr double crowded_period = 0.1;

void pause() {
#ifdef __x86_64__
  __builtin_ia32_pause();
#endif
}

}  // namespace

void Tteam_barrier::arrive_and_wait(Twaiting waiting) {
  const unsigned flag = sync_flag;
  if ((flag & abandoned) == 0) {
    if (++sync_counter == team_size) {
      sync_counter = 0;
      sync_flag += next_round;
      if (sleepers > 0) wake_all(sync_flag);
    } else {
      wait_for_change(flag, waiting);
    }
  }
  if ((sync_flag & abandoned) != 0) throw Tteam_abandoned();
}

void Tteam_barrier::abandon() {
  sync_flag |= abandoned;
  wake_all(sync_flag);
}

void Tteam_barrier::wait_for_change(unsigned flag, Twaiting waiting) {
  stay_awake_while_equal(flag, waiting);
  if (sync_flag != flag) return;

  sleepers++;
  while (sync_flag == flag) sleep_while_equal(sync_flag, flag);
  sleepers--;
}

void Tteam_barrier::stay_awake_while_equal(unsigned flag, Twaiting waiting) {
  const double start = wall_time();
  const double usual_patience = waiting == Twaiting::busy ? busy_seconds : lazy_seconds;
  const double patience = start < crowded_until.load(std::memory_order_relaxed) ? crowded_seconds : usual_patience;

  for (double now = start; sync_flag == flag && now - start < patience;) {
    if (now - start < spin_seconds)
      pause();
    else
      std::this_thread::yield();

    const double before = std::exchange(now, wall_time());
    if (now - before > time_slice) return crowded_until.store(now + crowded_period, std::memory_order_relaxed);
  }
}

}  // namespace nimbar
