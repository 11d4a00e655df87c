// Cells of 500 samples or more are trained by a team. These runs are also what ThreadSanitizer watches.

#include <gtest/gtest.h>

#include "library/host.h"
#include "library/process.h"
#include "support/scratch_folder.h"

namespace nimbar::test {
namespace {

// Each case trains, selects and tests twice on the same samples, once with the thread count from
// threads_up_to(3) and once with one thread, and the two sets of predictions must match.
TEST(Teams, PredictInEveryScenarioWhatOneThreadDoes) {
  const Tscratch_folder folder;
  const std::string hierarchy = folder.write("hierarchy", "0 0  2 1 0.5  2  2 1 1 1 2  2 1 0 1 1");
  // 520 samples keep an undivided cell above the 500 from which a team trains it; fewer would
  // leave the comparison without a team.
  const Tsamples halves = samples_of(two_halves, 520), wave = samples_of(noisy_wave, 520);
  const struct {
    const char* scenario;
    Tsamples data;
    std::string options;
  } cases[] = {
      {"MC AvA_hinge", samples_of(three_regions, 850), "-a 1 1 1"},
      {"MC OvA_ls", samples_of(three_regions, 520), "-k 1 0 0 0 0"},
      {"LS", samples_of(noisy_wave, 1040), "-P 2 2"},
      {"LS", wave, "-k 2 " + hierarchy},
      {"NPL", halves, "-w 0.1 0.5 2 -i 1 6"},
      {"ROC", halves, "-w 0.1 0.9 2 -k 0 3 1 3 3"},
      {"QT", wave, "-w [ 0.2 0.7 ] -P 5 510"},
      {"EX", wave, "-w [ 0.2 0.7 ] -f 3 2 0.9"},
      {"BS 2 2 500", halves, "-i 0 3"},
      {"BS 0 2 500", halves, ""},
  };
  for (const auto& run : cases) {
    const auto predictions_of = [&](const std::string& threads) {
      // A fresh handle for each thread count, so nothing trained in one run reaches the other.
      const Tmodel model(run.data, run.scenario);
      model.set("THREADS", threads);
      // With 0, the selection trains the chosen grid points anew, so that training is compared
      // too.
      model.set("STORE_SOLUTIONS_INTERNALLY", "0");
      model.train("-g [ 1 0.3 ] -l [ 0.01 0.001 ] " + run.options);
      model.select("-W 1");
      return model.test(run.data).predictions;
    };
    // Compared without a tolerance: even a last-bit difference fails.
    EXPECT_EQ(predictions_of(threads_up_to(3)), predictions_of("1")) << run.scenario << " " << run.options;
  }
}

}  // namespace
}  // namespace nimbar::test
