// Hosts that call the library from several threads at once. ThreadSanitizer watches these runs too.

#include <gtest/gtest.h>

#include <thread>

#include "library/host.h"
#include "support/output.h"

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

}  // namespace
}  // namespace nimbar::test
