/*
 * Checks the loops that choose a step for two coefficients at once, in each form that the fixture
 * is instantiated with. One test compares the chosen step with a brute-force grid, for a box and
 * for two quadratic penalties; the other checks which candidate wins a tie. The fixture's alpha
 * and gradient are filled first, since the candidates point into them.
 */
#include "solvers/iteration/pair_steps.h"

#include <algorithm>

#include "support/datasets.h"
#include "support/instruction_sets.h"

namespace nimbar::test {

class PairSteps : public Tform_test<Tpair_steps> {
 protected:
  // Compares the step of the samples 0 and 1 with the best point of a grid on [low, high]^2.
  void expect_best(auto step_of, double t, double low, double high, auto penalty) {
    // The change of the dual when the pair moves to (a, b), for a kernel with 1 on its diagonal
    // and t between the samples. From alpha = (0, 0), gradient (1, 1), t = 0 and no penalty,
    // moving to (1, 1) gains 2 - 1 = 1.
    const auto rise_to = [&](double a, double b) {
      const double da = a - alpha[0], db = b - alpha[1];
      return da * gradient[0] + db * gradient[1] - (da * da + db * db) / 2 - t * da * db - penalty(a) - penalty(b) +
             penalty(alpha[0]) + penalty(alpha[1]);
    };
    // Staying put gains 0, so a step may not lose.
    double best = 0.0;
    for (unsigned i = 0; i <= 60; i++)
      for (unsigned j = 0; j <= 60; j++)
        best = std::max(best, rise_to(low + (high - low) * i / 60, low + (high - low) * j / 60));

    const Tpair_step step = step_of(Tcandidates{alpha.data(), gradient.data(), 1, {{0, 1, t}}});
    EXPECT_NEAR(step.gain, rise_to(step.first_value, step.second_value), 1e-12);
    EXPECT_GE(step.gain, best - 1e-12);
    EXPECT_GE(std::min(step.first_value, step.second_value), low);
    EXPECT_LE(std::max(step.first_value, step.second_value), high);
  }

  Tpoint alpha, gradient;
};
INSTANTIATE_TEST_SUITE_P(Forms, PairSteps, every_form, name_of_form);

TEST_P(PairSteps, NoPointOfThePlaneOrTheBoxIsBetter) {
  const Tpoint upper = {1.0, 1.0};
  for (const Tpoint& p : uniform_points(100, 5, 1)) {
    alpha = {1.5 * p[0] - 0.5, 1.5 * p[1] - 0.5};
    // At t = 1 or -1 the quadratic term is flat along one direction, so the best point may lie on
    // the edge of the box.
    for (const double t : {2 * p[4] - 1, 1.0, -1.0}) {
      // Twins have one prediction, so their gradients differ by their labels, or add up to 2 if those are folded in.
      gradient = {4 * p[2] - 2, t == -1.0 ? 4 - 4 * p[2] : t == 1.0 && p[4] < 0.3 ? 4 * p[2] - 2 : 4 * p[3] - 2};
      expect_best(
          [&](const Tcandidates& c) {
            return loops().in_box(c, {-0.5, upper.data(), gradient.data()});
          },
          t, -0.5, 1.0, [](double) { return 0.0; });
      expect_best([&](const Tcandidates& c) { return loops().least_squares(c, 1.0); }, t, -6.0, 6.0,
                  [](double a) { return a * a / 2; });
      // The loops take twice the factor of the penalty: 4.0 for 2 * a * a above 0, and 1.0 for 0.5
      // * a * a below.
      expect_best([&](const Tcandidates& c) { return loops().expectile(c, 4.0, 1.0); }, t, -6.0, 6.0,
                  [](double a) { return a * a * (a > 0 ? 2.0 : 0.5); });
    }
  }
}

TEST_P(PairSteps, TheFirstOfTheBestCandidatesWins) {
  alpha.assign(12, 0.0);
  // With alpha = 0, t = 0 and this penalty a gradient g gains g * g / 4. Samples 9 and 10 tie at
  // 2.25; among the first eight candidates sample 3 leads with 1.
  gradient = {0, 1, 1, 2, 1, 1, 1, 1, 1, 3, 3, 1};
  Tcandidates candidates{alpha.data(), gradient.data()};
  for (unsigned second = 1; second < 12; second++) candidates.pairs[candidates.count++] = {0, second, 0.0};
  EXPECT_EQ(loops().least_squares(candidates, 1.0).second, 9u);
  candidates.count = 8;
  EXPECT_EQ(loops().least_squares(candidates, 1.0).second, 3u);
}

}  // namespace nimbar::test
