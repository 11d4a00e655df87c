#include "foundation/threads/team_barrier.h"

#include "foundation/operating_system.h"
#include "foundation/stopwatch.h"

namespace nimbar {

namespace {

constexpr double busy_spin_seconds = 100e-6;
constexpr double lazy_spin_seconds = 20e-6;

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
  const double deadline = wall_time() + (waiting == Twaiting::busy ? busy_spin_seconds : lazy_spin_seconds);
  do {
    if (sync_flag != flag) return;
    pause();
  } while (wall_time() < deadline);

  sleepers++;
  while (sync_flag == flag) sleep_while_equal(sync_flag, flag);
  sleepers--;
}

}  // namespace nimbar
