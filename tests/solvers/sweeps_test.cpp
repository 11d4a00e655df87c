/*
 * Checks the quantile, least squares, expectile and hinge sweeps against a plain scalar
 * calculation, once per instruction set. A test gives expect() a sweep and two formulas, for the
 * slack and the gain of an index; expect() works out the new gradient, the slack sum and the
 * winner first, then runs the sweep and compares. Sweeps change the shared gradient in place, so a
 * later check starts from what the earlier one left.
 */
#include "solvers/iteration/sweeps.h"

#include <algorithm>
#include <cmath>

#include "support/datasets.h"
#include "support/instruction_sets.h"

namespace nimbar::test {

class Sweeps : public Tform_test<Tsweeps> {
 protected:
  // The arrays hold 56 entries, so eight on either side of [8, 48) lie outside the sweep and must
  // stay unchanged.
  static constexpr unsigned start = 8, stop = 48;

  Sweeps() {
    for (Tpoint& array : arrays)
      for (double& value : array) value = 4 * value - 2;
  }

  Tsweep pass() { return {first_row.data(), 0.3, second_row.data(), -0.2, gradient.data(), alpha.data(), start, stop}; }

  // slack_of(k, gradient) and gain_of(k, gradient) are what the sweep is to sum and to maximise.
  void expect(auto sweep, auto slack_of, auto gain_of) {
    Tpoint expected = gradient;
    double slack = 0.0;
    unsigned winner = start;
    for (unsigned k = start; k < stop; k++) {
      expected[k] += -0.3 * first_row[k] + 0.2 * second_row[k];
      slack += slack_of(k, expected[k]);
      if (gain_of(k, expected[k]) > gain_of(winner, expected[winner])) winner = k;
    }
    const Tsweep_result result = sweep();
    for (unsigned k = 0; k < gradient.size(); k++) EXPECT_NEAR(gradient[k], expected[k], 1e-14);
    EXPECT_NEAR(result.slack, slack, 1e-11);
    EXPECT_EQ(result.winner, winner);
    // The tolerance leaves room for the grid of best_rise(): over [-8, 8] its step is 0.004, so a
    // peak is missed by at most 0.002, which costs up to 4e-6 with the expectile penalty.
    EXPECT_NEAR(result.gain, gain_of(winner, expected[winner]), 1e-5);
  }

  // The most that coefficient k can add to the dual by going anywhere in [low, high], found by trying.
  double best_rise(unsigned k, double g, double low, double high, auto penalty) const {
    double best = 0.0;
    for (unsigned step = 0; step <= 4000; step++) {
      const double to = low + (high - low) * step / 4000, d = to - alpha[k];
      best = std::max(best, d * g - d * d / 2 - penalty(to) + penalty(alpha[k]));
    }
    return best;
  }

  // Clipping acts on label minus g: with label 1.5, g = -0.5 and the range [-0.5, 1], the value 2
  // becomes 1 and the residual 0.5.
  double residual(unsigned k, double g, const Tclipping& clipping) const {
    return clipping.labels == nullptr ? g : labels[k] - std::clamp(labels[k] - g, clipping.low, clipping.high);
  }

  std::vector<Tpoint> arrays = uniform_points(5, 56, 1);
  Tpoint &first_row = arrays[0], &second_row = arrays[1], &gradient = arrays[2], &alpha = arrays[3],
         &labels = arrays[4];
};
INSTANTIATE_TEST_SUITE_P(Forms, Sweeps, every_form, name_of_form);

TEST_P(Sweeps, UpdateTheGradientAndFindSlackAndBestCoefficient) {
  const auto none = [](double) { return 0.0; };
  const Tsquare_loss up{2.0, 0.25}, down{0.5, 1.0};

  for (const Tclipping& clip : {Tclipping{}, Tclipping{labels.data(), -0.5, 1.0}}) {
    expect([&] { return loops().quantile(pass(), -2.0, 3.0, clip); },
           [&](unsigned k, double g) { return residual(k, g, clip) * (residual(k, g, clip) > 0 ? 3.0 : -2.0); },
           [&](unsigned k, double g) { return best_rise(k, g, -2.0, 3.0, none); });
    // The full rise would be (g - alpha / 4)^2 / 2.5; the expected gain is the square alone, which
    // has the same winner.
    expect([&] { return loops().least_squares(pass(), up, clip); },
           [&](unsigned k, double g) { return 2.0 * std::pow(residual(k, g, clip), 2); },
           [&](unsigned k, double g) { return std::pow(g - alpha[k] / 4, 2); });
    expect(
        [&] { return loops().expectile(pass(), up, down, clip); },
        [&](unsigned k, double g) {
          return (residual(k, g, clip) > 0 ? 2.0 : 0.5) * std::pow(residual(k, g, clip), 2);
        },
        [&](unsigned k, double g) { return best_rise(k, g, -8, 8, [](double a) { return a * a / (a > 0 ? 8 : 2); }); });
  }

  Tpoint box = labels;
  // This puts each alpha inside [0, box[k]], where hinge needs it: alpha -1.5 and label 0.5 give
  // alpha 1.5 and a box of 2.
  for (unsigned k = 0; k < box.size(); k++) box[k] = (alpha[k] = std::abs(alpha[k])) + std::abs(labels[k]);
  expect([&] { return loops().hinge(pass(), box.data()); },
         [&](unsigned k, double g) { return box[k] * std::clamp(g, 0.0, 2.0); },
         [&](unsigned k, double g) { return best_rise(k, g, 0.0, box[k], none); });
}

TEST_P(Sweeps, TheLowestIndexWinsATie) {
  const auto winner_among = [&](std::initializer_list<unsigned> tied) {
    for (Tpoint& array : arrays) std::ranges::fill(array, 0.0);
    for (const unsigned k : tied) gradient[k] = 1.0;
    return loops().quantile(pass(), -5.0, 5.0, {}).winner;
  };
  EXPECT_EQ(winner_among({}), start);
  // In blocks of eight counted from start, 15 ends the first block and 16 opens the second, so the
  // tie runs across blocks and across positions within them.
  EXPECT_EQ(winner_among({15, 16, 23, 40}), 15u);
  EXPECT_EQ(winner_among({47}), 47u);
}

}  // namespace nimbar::test
