/*
 * Runs seeded random call sequences and, whenever one reports a failure, learns and tests a small
 * fixed model again, whose predictions must equal those taken before the first sequence.
 */
#include "library/random_calls.h"

#include <gtest/gtest.h>

namespace nimbar::test {
namespace {

Trows plain_run() {
  const Tsamples data = samples_of(noisy_wave, 20);
  const Tmodel model(data, "LS", {{"GAMMAS", "0.5"}, {"LAMBDAS", "0.01"}, {"FOLDS", "2"}});
  model.learn();
  return model.test(data).predictions;
}

// --gtest_random_seed=N runs the N-th batch of sequences in place of the first.
TEST(RandomCalls, GiveFiniteResultsOrAReasonAndSpoilNoLaterRun) {
  constexpr unsigned sequences = 50, steps = 30;
  // Batches do not overlap: a random_seed of 0 covers the seeds 0 to 49, and 1 covers 50 to 99.
  const unsigned first_seed = sequences * GTEST_FLAG_GET(random_seed);
  const Trows usual = plain_run();
  unsigned failures = 0, successful_tests = 0;
  for (unsigned seed = first_seed; seed < first_seed + sequences; seed++) {
    Trandom_calls calls(seed, [&](const std::string& report) {
      failures++;
      EXPECT_EQ(plain_run(), usual) << "seed " << seed << ", after" << report;
    });
    EXPECT_NO_THROW(calls.run(steps)) << "seed " << seed;
    successful_tests += calls.successful_tests;
  }
  // Guards against a vacuous pass: with few failures the comparison above would hardly run.
  EXPECT_GT(failures, sequences);
  EXPECT_GT(successful_tests, sequences);
}

}  // namespace
}  // namespace nimbar::test
