/*
 * Runs teams of threads through barriers, failures, cancels and placement, and compares what the
 * threads did with the expected outcome. Work goes as a callable to the team's run, where threads
 * tell themselves apart by thread_id and meet in sync_threads or lazy_sync_threads. An error that
 * ends a run comes out of run in the calling thread as a std::string. Several tests then run the
 * same team again, since a failed run must leave the team and its barriers usable.
 */
#include <pthread.h>
#include <sched.h>

#include <array>
#include <atomic>
#include <numeric>
#include <string>
#include <thread>

#include "support/display_level.h"
#include "support/output.h"
#include "support/team.h"

namespace nimbar::test {

namespace {

bool has_processors(unsigned count) { return Tthread_manager_base::number_of_logical_processors() >= count; }

}  // namespace

TEST(ThreadManager, RequestsCountFromThePhysicalCoresAndStayWithinTheMachine) {
  const unsigned cores = Tthread_manager_base::number_of_physical_cores();
  const int processors = Tthread_manager_base::number_of_logical_processors();
  // Zero asks for one thread per physical core, and a negative count leaves that many cores free
  // but keeps at least one thread: with 8 cores, -1 gives 7, and with a single core it still gives
  // 1.
  EXPECT_EQ(Tteam({.threads = 0}).team_size(), cores);
  EXPECT_EQ(Tteam({.threads = -1}).team_size(), std::max(cores - 1, 1u));
  EXPECT_EQ(Tteam({.threads = -100000}).team_size(), 1u);
  EXPECT_TRUE(contains(error_of([&] { Tteam({.threads = processors + 1}); }), "threads requested but the system"));
}

TEST(ThreadManager, AlignedChunksLeaveThePaddingToTheLastThreadWithWork) {
  if (!has_processors(3)) GTEST_SKIP();
  Tteam team({.threads = 3});
  std::array<std::array<unsigned, 3>, 3> pieces{};
  team.run([&] {
    const Tthread_chunk chunk = team.get_thread_chunk(10, 8);
    pieces[chunk.thread_id] = {chunk.start_index, chunk.stop_index, chunk.length_aligned()};
  });
  // Thread 0 takes the elements 0 to 7, thread 1 the last two, which still count as 8 when
  // aligned, and thread 2 starts and stops at 10 with nothing to pad.
  EXPECT_EQ(pieces, (decltype(pieces){{{0, 8, 8}, {8, 10, 8}, {10, 10, 0}}}));
}

TEST(ThreadTeam, BarriersPublishWritesToSpinningAndSleepingThreads) {
  Tteam team(up_to(4));
  std::vector<unsigned> slots(team.team_size());
  team.run([&] {
    for (unsigned round = 1; round <= 300; round++) {
      // Makes a different thread late each time: thread 0 in rounds 150 and 300, thread 1 in
      // rounds 1 and 151, while the others wait in the barrier.
      if (round % 150 == team.thread_id()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
      slots[team.thread_id()] = round;
      team.sync_threads();
      EXPECT_EQ(std::accumulate(slots.begin(), slots.end(), 0u), round * slots.size());
      // Without this second barrier a fast thread could write the next round into its slot while
      // others still add up this one.
      team.lazy_sync_threads();
    }
  });
}

TEST(ThreadTeam, AFailureInOneThreadReleasesTheOthersAndReachesTheCaller) {
  const Tdisplay_level level(1);
  Tteam team(up_to(4));
  // The threads wait in the barrier of a manager that is not the team's own, so a failure has to
  // release them there as well.
  Tthread_manager_base other_manager;
  other_manager.reserve_threads(up_to(4));

  for (unsigned failing = 0; failing < team.team_size(); failing++) {
    const auto run = [&] {
      team.run([&] {
        if (team.thread_id() == failing) flush_exit(ERROR_SILENT, "broken");
        while (true) other_manager.lazy_sync_threads();
      });
    };
    EXPECT_EQ(error_of(run), "broken");
    EXPECT_EQ(report_of(run), "broken\nThread entry " + std::to_string(failing) + " has thrown an exception...");
  }
  // An arrival left over from the failed runs would upset the count of this barrier, so a full
  // meeting shows that both managers start afresh.
  std::atomic<unsigned> finished = 0;
  team.run([&] {
    other_manager.sync_threads();
    finished++;
  });
  EXPECT_EQ(finished, team.team_size());
}

struct Tcancelled_run {
  unsigned cancelled;          // the thread of the team that is cancelled
  std::atomic<unsigned> left;  // the threads that have unwound their work
  std::string error;
};

void* run_team_with_a_cancel(void* argument) {
  auto& run = *static_cast<Tcancelled_run*>(argument);
  Tteam team({.threads = 2});
  // The handler takes only strings. The unwinding of a cancelled caller passes it by, so error
  // stays empty and the return below is not reached.
  try {
    team.run([&] {
      struct Tnoted {
        std::atomic<unsigned>& left;
        ~Tnoted() { left++; }
      } const noted{run.left};
      if (team.thread_id() == run.cancelled) {
        // This only requests the cancel; with the default deferred type it takes effect at the
        // next cancellation point, which pthread_testcancel supplies.
        pthread_cancel(pthread_self());
        pthread_testcancel();
      }
      while (true) team.sync_threads();
    });
  } catch (const std::string& error) {
    run.error = error;
  }
  return nullptr;
}

// The runtime ends the process if a handler swallows the unwinding of a cancel. The team waits for the other thread
// before the cancelled caller unwinds beyond it, and fails for the caller if another thread is cancelled.
TEST(ThreadTeam, ACancelledThreadFailsTheTeamAndUnwinds) {
  if (!has_processors(2)) GTEST_SKIP();
  for (const unsigned cancelled : {0u, 1u}) {
    Tcancelled_run run{.cancelled = cancelled, .left = 0, .error = ""};
    // The team's caller becomes thread 0 and may be cancelled, so it must be a thread of its own
    // and not the one that runs the test.
    pthread_t caller;
    ASSERT_EQ(pthread_create(&caller, nullptr, run_team_with_a_cancel, &run), 0);
    void* result = nullptr;
    ASSERT_EQ(pthread_join(caller, &result), 0);
    EXPECT_EQ(result, cancelled == 0 ? PTHREAD_CANCELED : nullptr);
    EXPECT_EQ(run.left, 2u);
    EXPECT_EQ(run.error, cancelled == 0 ? "" : "A thread of the team has ended before its work was done.");
  }
}

TEST(ThreadTeam, AThreadThatCannotBeCreatedFailsOnlyThisRun) {
  if (!has_processors(2)) GTEST_SKIP();
  Tteam team({.threads = 2});
  const auto meet = [&] { team.run([&] { team.sync_threads(); }); };

  pthread_attr_t defaults;
  std::size_t usual_stack = 0;
  pthread_getattr_default_np(&defaults);
  pthread_attr_getstacksize(&defaults, &usual_stack);
  // The default attributes hold for the whole process, so the usual size must be back before any
  // later thread is created.
  const auto set_stack_size = [&](std::size_t bytes) {
    pthread_attr_setstacksize(&defaults, bytes);
    pthread_setattr_default_np(&defaults);
  };

  // A stack of 2^60 bytes exceeds what can be mapped, so creating the second thread fails.
  set_stack_size(std::size_t{1} << 60);
  EXPECT_EQ(error_of(meet), "Number of requested threads could not be created.");
  set_stack_size(usual_stack);
  EXPECT_EQ(error_of(meet), no_error);
  pthread_attr_destroy(&defaults);
}

TEST(ThreadTeam, AReservationOfAnotherSizeFailsTheSetupUntilItEnds) {
  if (!has_processors(2)) GTEST_SKIP();
  const Tdisplay_level level(1);
  Tteam team({.threads = 2});
  Tthread_manager_base stranger;
  {
    // The reservation belongs to another manager and still blocks the team, which needs two
    // threads; the end of the scope lifts it.
    const Tthread_reservation reservation(stranger, {.threads = 1});
    EXPECT_TRUE(contains(report_of([&] { team.run([] { ADD_FAILURE(); }); }), "\nException during thread setup."));
  }
  EXPECT_EQ(error_of([&] { team.run([] {}); }), no_error);
}

TEST(ThreadTeam, ManagersCannotBeMadeOrClearedInsideATeam) {
  Tteam team({.threads = 1});
  EXPECT_EQ(error_of([&] { team.run([] { Tthread_manager_base(); }); }),
            "Trying to construct a Tthread_manager while running with 1 threads.");
  EXPECT_EQ(error_of([&] { team.run([&] { team.clear_threads(); }); }),
            "Trying to clear a Tthread_manager that is currently running with 1 threads.");
}

TEST(ThreadTeam, ThreadsArePlacedButNotPinned) {
  const auto affinity = [] {
    cpu_set_t mask;
    sched_getaffinity(0, sizeof mask, &mask);
    return mask;
  };
  const cpu_set_t before = affinity();
  const auto expect_unchanged = [&] {
    const cpu_set_t now = affinity();
    EXPECT_TRUE(CPU_EQUAL(&before, &now));
  };

  const Tdisplay_level level(2);
  // The offset equals the number of logical processors, yet thread 0 is expected on core 0, so
  // offsets wrap round.
  Tteam team({.threads = up_to(2).threads, .thread_id_offset = Tthread_manager_base::number_of_logical_processors()});
  EXPECT_TRUE(contains(output_of([&] { team.run(expect_unchanged); }), "\nThread 0 uses core 0."));
  expect_unchanged();
}

}  // namespace nimbar::test
