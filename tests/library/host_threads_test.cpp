// Hosts that call the library from several threads at once. ThreadSanitizer watches these runs too.

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "library/host.h"
#include "library/process.h"
#include "support/gzip.h"
#include "support/output.h"
#include "support/scratch_folder.h"

namespace nimbar::test {
namespace {

struct Tproblem {
  const char* scenario;
  Tsamples data;
};

// The life of a model: configuration, learning, predictions and release.
Trows predictions_of(const Tproblem& problem) {
  const Tmodel model(problem.data, problem.scenario);
  model.learn();
  return model.test(problem.data).predictions;
}

TEST(HostThreads, EachWithItsOwnHandlePredictWhatOneThreadDoes) {
  const std::vector<Tproblem> problems = {{"MC", samples_of(two_halves, 150, 1)},
                                          {"LS", samples_of(noisy_wave, 150, 2)},
                                          {"MC AvA_hinge", samples_of(three_regions, 150, 3)},
                                          {"MC OvA_ls", samples_of(three_regions, 150, 4)}};
  constexpr unsigned rounds = 30;
  std::vector<Trows> alone, together(problems.size() * rounds);
  output_of([&] {
    for (const Tproblem& problem : problems) alone.push_back(predictions_of(problem));

    std::vector<std::jthread> hosts;
    for (std::size_t i = 0; i < problems.size(); i++)
      hosts.emplace_back([&, i] {
        try {
          for (unsigned round = 0; round < rounds; round++) together[i * rounds + round] = predictions_of(problems[i]);
        } catch (const std::runtime_error&) {  // a failed call, which leaves the rest of the rows empty
        }
      });
  });
  for (std::size_t i = 0; i < together.size(); i++)
    EXPECT_EQ(together[i], alone[i / rounds]) << problems[i / rounds].scenario << ", round " << i % rounds;
}

// Starts threads that make and free handles and ask for option lines, for as long as the process lives, and returns
// once each of them has made a few calls: from then on the calls are at any of their steps, and some threads are about
// to call.
void keep_calling(const Tsamples& data) {
  constexpr unsigned threads = 6;
  std::atomic<unsigned> busy = threads;
  for (unsigned t = 0; t < threads; t++)
    std::thread([&] {
      for (unsigned calls = 0;; calls++) {
        if (calls == 20) busy--;
        const int handle = nimbar_svm_init(data.coordinates.data(), data.size(), 2, data.labels.data());
        nimbar_svm_set_param(handle, "SCENARIO", "MC");
        std::free(nimbar_svm_get_config_line(handle, 1));
        nimbar_svm_clean(handle);
      }
    }).detach();
  while (busy > 0) std::this_thread::yield();
}

// Returns only by ending the process.
bool end_while_threads_call(const Tsamples& data) {
  keep_calling(data);
  std::exit(0);
}

TEST(HostThreads, HostMayEndWhileItsThreadsCall) {
  const Tsamples data = samples_of(two_halves, 20);
  for (unsigned run = 0; run < 20; run++)
    ASSERT_TRUE(holds_within(60, [&] { return end_while_threads_call(data); })) << "run " << run;
}

// A child has only the thread that forked it, and inherits the turns as the other threads left them: taken, waited for,
// or in the middle of being drawn or served. It does not call, but it must be able to end as a process does.
TEST(HostThreads, ChildForkedWhileThreadsCallCanEnd) {
  if (ADDRESS_SANITIZED) GTEST_SKIP() << forked_sanitizer;
  const Tsamples data = samples_of(two_halves, 20);
  EXPECT_TRUE(holds_within(60, [&] {
    keep_calling(data);
    for (unsigned child = 0; child < 8; child++)
      if (!holds_within(10, []() -> bool { std::exit(0); })) return false;
    return true;
  }));
}

// A child ends with exit(), which flushes the stream buffers that it has inherited and sets read streams back to where
// their reading stands. A child forked while a call of another thread writes or reads a file must leave that file and
// its offset as they are.
// Written and read: files with and without the training samples, and a compressed one that gzip reads for the library.
TEST(HostThreads, ChildrenThatEndWithExitLeaveTheFilesOfCallsAlone) {
  if (ADDRESS_SANITIZED) GTEST_SKIP() << forked_sanitizer;
  const Tscratch_folder folder;
  std::string bytes;
  for (unsigned i = 0; bytes.size() < 3 * BUFSIZ; i++) bytes += std::to_string(i) + ' ';
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const Tsamples training = samples_of(two_halves, 100);
  const Tmodel reader(training, "MC");
  // A file without the samples is read into an object that has them.
  const auto bytes_read_from = [&](const std::string& path) {
    std::size_t length = 0;
    char* read = nullptr;
    const int asked = path.ends_with(".fsol") ? 0 : reader.handle;
    const int handle = nimbar_svm_read_solution(asked, path.c_str(), &length, &read);
    const std::unique_ptr<char[]> owner(read);
    if (handle <= 0) return std::string("(refused)");
    if (handle != reader.handle) nimbar_svm_clean(handle);
    return std::string(read, length);
  };

  constexpr unsigned rounds = 100, fewest_children = 4;
  std::atomic<unsigned> children = 0;
  const Tmodel model(training, "MC");
  output_of([&] { model.learn(); });
  for (const auto& names : {std::pair{"written.fsol", "good.sol.gz"}, {"written.sol", "good.fsol"}}) {
    // A lambda may not capture a structured binding.
    const std::string written_name = names.first, good_name = names.second;
    SCOPED_TRACE(written_name);
    const std::string written = folder.path(written_name), good = folder.path(good_name);
    unsigned round = 0, damaged = 0, refused = 0;
    output_of([&] {
      nimbar_svm_write_solution(model.handle, written.c_str(), bytes.size(), data);
      const std::string written_alone = folder.read(written_name);
      const std::string plain = good_name.substr(0, good_name.find(".gz"));
      nimbar_svm_write_solution(model.handle, folder.path(plain).c_str(), bytes.size(), data);
      if (plain != good_name) folder.write(good_name, compressed(folder.read(plain)));
      ASSERT_EQ(bytes_read_from(good), bytes);

      std::atomic<bool> done = false;
      const std::jthread forker([&] {
        while (!done) {
          const pid_t child = fork();
          if (child == 0) {
            alarm(10);
            std::exit(0);
          }
          if (child > 0 && waitpid(child, nullptr, 0) == child) children++;
        }
      });
      // Also where each child ends slowly: ThreadSanitizer lets it sleep for a second.
      for (const unsigned before = children; round < rounds || children < before + fewest_children; round++) {
        nimbar_svm_write_solution(model.handle, written.c_str(), bytes.size(), data);
        damaged += folder.read(written_name) != written_alone;
        refused += bytes_read_from(good) != bytes;
      }
      done = true;
    });
    EXPECT_EQ(damaged, 0) << "of " << round << " files written beside " << children << " children";
    EXPECT_EQ(refused, 0) << "of " << round << " reads beside " << children << " children";
  }
}

// The host cancels a thread that trains with a team, which prints and waits at barriers: points where a cancel may act.
// The call ends as usual, the thread at its next cancellation point, and the turn is free for the calls that follow.
TEST(HostThreads, ThreadThatIsCancelledInACallEndsWhenTheCallHasReturned) {
  struct Ttrainer {
    int handle;
    std::string options;
    std::atomic<bool> started = false, cancelled = false;
    bool returned = false, cancelled_before_return = false;

    static void* train(void* argument) {
      auto& self = *static_cast<Ttrainer*>(argument);
      Targuments words(self.options);
      self.started = true;
      delete[] nimbar_svm_train(self.handle, words.argc(), words.argv());
      self.cancelled_before_return = self.cancelled;
      self.returned = true;
      pthread_testcancel();
      return nullptr;
    }
  };
  const Tsamples data = samples_of(two_halves, 600);
  EXPECT_TRUE(holds_within(60, [&] {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return false;
    const Tmodel model(data, "MC");
    Ttrainer trainer{.handle = model.handle, .options = "-d 1 -f 3 5 -T " + threads_up_to(3)};
    pthread_t thread;
    if (pthread_create(&thread, nullptr, Ttrainer::train, &trainer) != 0) return false;
    while (!trainer.started) std::this_thread::yield();
    pthread_cancel(thread);
    trainer.cancelled = true;
    void* result = nullptr;
    pthread_join(thread, &result);
    return result == PTHREAD_CANCELED && trainer.returned && trainer.cancelled_before_return && !model.line(1).empty();
  }));
}

}  // namespace
}  // namespace nimbar::test
