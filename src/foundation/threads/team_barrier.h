#pragma once

#include <atomic>

namespace nimbar {

// Thrown out of a barrier that will never be complete, because another thread of the team has failed.
struct Tteam_abandoned {};

// How long a wait is expected to be. Both kinds give way to other threads, so that a team stays usable when it has
// more threads than there are free cores; the lazy one goes to sleep sooner.
enum class Twaiting { busy, lazy };

// The meeting point of a running team. What a thread wrote before it arrived, all threads see when they leave.
class Tteam_barrier {
 public:
  explicit Tteam_barrier(unsigned threads) : team_size(threads) {}

  void arrive_and_wait(Twaiting waiting);
  // From now on every thread that waits or arrives gets Tteam_abandoned.
  void abandon();

 private:
  static constexpr unsigned abandoned = 1;
  static constexpr unsigned next_round = 2;

  void wait_for_change(unsigned flag, Twaiting waiting);
  void stay_awake_while_equal(unsigned flag, Twaiting waiting);

  const unsigned team_size;
  alignas(64) std::atomic<unsigned> sync_counter = 0;
  alignas(64) std::atomic<unsigned> sync_flag = 0;  // the number of the round, above the bit `abandoned`
  std::atomic<unsigned> sleepers = 0;
  std::atomic<double> crowded_until = 0.0;
};

}  // namespace nimbar
