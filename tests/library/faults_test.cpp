// Whatever goes wrong around it, a call works or fails cleanly, and what was there before it is still there.

#include "library/faults.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "library/host.h"
#include "library/process.h"
#include "support/output.h"
#include "support/scratch_folder.h"

namespace nimbar::test {
namespace {

const Tsamples few = samples_of(two_halves, 12);
const Tsamples enough_for_a_team = samples_of(noisy_wave, 500);
const Tkeys one_point = {{"GAMMAS", "0.5"}, {"LAMBDAS", "0.01"}, {"FOLDS", "2"}};

// Lets the fault strike the call at one place after the other, in a team at fewer and fewer, and returns the first
// place beyond its end. The call, which must not allocate on its own, tells whether it has returned more than its
// failure value; `check` learns whether it has worked.
unsigned strike_everywhere(unsigned kind, const std::function<bool()>& call, const std::function<void(bool)>& check) {
  // In a team the places are 0, 1, 3, 7, 15 and so on, since each step is one more than the place
  // itself. The other kinds try every place.
  const auto step = [&](unsigned place) { return kind == Tfault::ALLOCATION_IN_WORKER ? place + 1 : 1; };
  // A failed expectation ends the loop, and the 0 returned then also fails the caller's EXPECT_GT.
  for (unsigned place = 0; !testing::Test::HasFailure(); place += step(place)) {
    SCOPED_TRACE("place " + std::to_string(place));
    bool has_result = false;
    const std::string report = output_of([&] {
      // The fault ends with this lambda, so the checks below can allocate again.
      const Tfault fault(kind, place);
      has_result = call();
    });
    const bool has_worked = has_result && !contains(report, "Should not happen!!");
    // A call may survive the fault and work all the same. If it does not work, the fault must have
    // struck and an error must have been reported.
    EXPECT_TRUE(has_worked || (Tfault::has_struck() && contains(report, "ERROR"))) << report;
    check(has_worked);
    // The place was beyond the last event of the call. With three allocations, places 0, 1 and 2
    // strike and 3 is returned, so a result above 0 proves that the fault struck at least once.
    if (!Tfault::has_struck()) return place;
  }
  return 0;
}

// After each failure the same handle must get to its usual predictions.
void strike_each_stage(unsigned kind, const Tmodel& model, const Tsamples& data) {
  model.set("RETRAIN_METHOD", "0");
  // The arguments are built here, before a fault is armed, because the calls below must not
  // allocate on their own.
  Targuments train(model.line(1)), select(model.line(2)), test(model.line(3));
  // The comma makes the selection run before the test whose predictions are returned.
  const auto learnt = [&] { return model.select(), model.test(data).predictions; };
  // Takes ownership of the block and frees it at once, so that the many repeated calls do not pile
  // up memory.
  const auto is_block = [](double* block) { return std::unique_ptr<double[]>(block) != nullptr; };
  model.train();
  const Trows usual = learnt();

  const auto call_test = [&] {
    double* errors = nullptr;
    double* predictions = nimbar_svm_test(model.handle, test.argc(), test.argv(), data.coordinates.data(), data.size(),
                                          2, data.labels.data(), &errors);
    // The errors must come exactly when the predictions do, never one without the other.
    EXPECT_EQ(is_block(errors), predictions != nullptr);
    return is_block(predictions);
  };
  EXPECT_GT(strike_everywhere(kind, call_test, [&](bool) { EXPECT_EQ(model.test(data).predictions, usual); }), 0);

  const auto call_train = [&] { return is_block(nimbar_svm_train(model.handle, train.argc(), train.argv())); };
  const auto check_train = [&](bool has_worked) {
    // A failed training has to leave the old predictions in place. The training without a fault
    // then provides the run from which learnt() selects.
    if (!has_worked) {
      EXPECT_EQ(model.test(data).predictions, usual);  // the model that was there before
      model.train();
    }
    EXPECT_EQ(learnt(), usual);
  };
  EXPECT_GT(strike_everywhere(kind, call_train, check_train), 0);

  const auto call_select = [&] { return is_block(nimbar_svm_select(model.handle, select.argc(), select.argv())); };
  const auto check_select = [&](bool has_worked) {
    // After a failed selection, selecting again without new training must work, so the failure may
    // not use up the training run. The training that follows prepares the next place.
    EXPECT_EQ(has_worked ? model.test(data).predictions : learnt(), usual);
    model.train();
  };
  model.train();
  EXPECT_GT(strike_everywhere(kind, call_select, check_select), 0);
}

void strike_each_stage_of_a_team(unsigned kind) {
  // With a single processor there would be no worker to fail, and strike_everywhere would return
  // 0.
  if (allowed_processors().size() == 1) GTEST_SKIP() << "A team needs two processors.";
  const Tmodel model(enough_for_a_team, "LS", one_point);
  model.set("THREADS", threads_up_to(8));
  strike_each_stage(kind, model, enough_for_a_team);
}

TEST(Faults, ThreadThatCannotBeCreatedFailsOnlyItsCall) { strike_each_stage_of_a_team(Tfault::THREAD_CREATION); }

TEST(Faults, FailureInOneThreadOfATeamFailsOnlyItsCall) { strike_each_stage_of_a_team(Tfault::ALLOCATION_IN_WORKER); }

TEST(Faults, FailedAllocationFailsOnlyItsCall) {
  const Tmodel model(few, "MC", one_point);
  model.set("VORONOI", "4 8");
  strike_each_stage(Tfault::ALLOCATION, model, few);
}

TEST(Faults, KernelMatrixBeyondTheAddressSpaceLeavesRoomForCells) {
  if (SANITIZED) GTEST_SKIP() << "A sanitizer cannot live within a limit on the address space.";
  const Tmodel model(samples_of(noisy_wave, 12000), "LS", one_point);
  // The process may grow by 64 MB only. A full matrix over 12000 samples has 144 million entries,
  // which would not fit even at one byte each.
  const Tresource_limit limit(RLIMIT_AS, address_space() + (64 << 20));

  EXPECT_TRUE(contains(output_of([&] { EXPECT_THROW(model.train(), std::runtime_error); }), "Unsufficient memory"));
  // The limit still holds here, so the same model must learn from the same samples once they are
  // split into cells.
  model.set("VORONOI", "1 1000");
  model.learn();
  EXPECT_LT(model.test(enough_for_a_team).errors[0][0], 0.05);
}

// The library counts the processors once, so the first model of the process decides on the size of a team.
TEST(Faults, TeamWorksOnTheOneProcessorThatIsLeftToIt) {
  const auto predictions = [] {
    const Tmodel model(enough_for_a_team, "LS", one_point);
    model.set("THREADS", "0");
    model.learn();
    return model.test(enough_for_a_team).predictions;
  };
  const Trows usual = predictions();
  // Only the processor with the highest number is kept.
  const std::set<int> all = allowed_processors(), last = {*all.rbegin()};
  confine_to(last);
  EXPECT_EQ(predictions(), usual);
  // The library must not have widened the set of processors it was confined to.
  EXPECT_EQ(allowed_processors(), last);
  // The confinement belongs to the process and would otherwise reach into later tests.
  confine_to(all);
}

// Learns a model and writes it once to know the complete file, then puts "old" in its place, so
// that a test can tell an untouched file from a replaced or a partial one. The folder is declared
// before the path, which is built from it during initialization.
class FileFaults : public testing::Test {
 protected:
  FileFaults() {
    model.learn();
    write();
    whole = folder.read("a.fsol");
    folder.write("a.fsol", "old");
  }

  void write() const { nimbar_svm_write_solution(model.handle, path.c_str(), 0, nullptr); }

  const Tscratch_folder folder;
  const std::string path = folder.path("a.fsol");
  const Tmodel model{samples_of(noisy_wave, 200), "LS", one_point};
  std::string whole;
};

TEST_F(FileFaults, WritingThatFailsOrIsKilledMidwayKeepsTheOldFile) {
  // Runs in the child process of EXPECT_EXIT, so neither the limit nor the signal handler touches
  // the test itself. The child leaves through _exit, without running destructors.
  const auto write_at_most = [&](std::size_t bytes, void (*at_the_limit)(int)) {
    const Tresource_limit limit(RLIMIT_FSIZE, bytes);
    // An ignored SIGXFSZ turns writing beyond the limit into an ordinary error, while the handler
    // that raises SIGKILL ends the process in the middle of the write.
    std::signal(SIGXFSZ, at_the_limit);
    write();
    _exit(0);
  };
  // The last limit is one byte short, as even an almost complete file must not replace the old
  // one.
  for (const std::size_t bytes : {std::size_t{0}, whole.size() / 2, whole.size() - 1}) {
    EXPECT_EXIT(write_at_most(bytes, SIG_IGN), testing::ExitedWithCode(0), "");
    EXPECT_EQ(entries_of(folder.path()), std::set<std::string>{"a.fsol"});
    EXPECT_EXIT(write_at_most(bytes, [](int) { raise(SIGKILL); }), testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(folder.read("a.fsol"), "old") << bytes;
    for (const std::string& name : entries_of(folder.path()))  // a file system without nameless files keeps a fragment
      if (name != "a.fsol") std::filesystem::remove(folder.path(name));
  }
}

TEST_F(FileFaults, FailedAllocationKeepsTheOldFile) {
  const auto check = [&](bool has_worked) {
    EXPECT_EQ(folder.read("a.fsol"), has_worked ? whole : "old");
    EXPECT_EQ(entries_of(folder.path()).size(), 1);
    // Each place has to start from the old file, also after a write that worked.
    folder.write("a.fsol", "old");
  };
  // Writing returns nothing, so the lambda always claims a result, and only the captured report
  // tells whether it worked.
  EXPECT_GT(strike_everywhere(
                Tfault::ALLOCATION, [&] { return write(), true; }, check),
            0);
}

TEST_F(FileFaults, FailedAllocationKeepsTheModelThatReadingWouldReplace) {
  // The stored model has another scenario, so its option line tells which of the two models the
  // handle holds after reading.
  const Tmodel stored(few, "MC", one_point);
  stored.learn();
  nimbar_svm_write_solution(stored.handle, path.c_str(), 0, nullptr);
  const Trows before = model.test(few).predictions, after = stored.test(few).predictions;

  const auto read = [&] { return nimbar_svm_read_solution(model.handle, path.c_str(), nullptr, nullptr) > 0; };
  const auto check = [&](bool has_worked) {
    EXPECT_EQ(model.line(1) == stored.line(1), has_worked);
    EXPECT_EQ(model.test(few).predictions, has_worked ? after : before);
  };
  EXPECT_GT(strike_everywhere(Tfault::ALLOCATION, read, check), 0);
}

}  // namespace
}  // namespace nimbar::test
