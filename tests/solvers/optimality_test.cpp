// The solutions are judged by what they are, with kernel values and losses computed here.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "solvers/solver_run.h"
#include "support/output.h"

namespace nimbar::test {

namespace {

const std::vector<double> lambdas = {0.1, 0.02, 0.005, 0.001, 0.0002};

Tsolver_run run_for(unsigned solver_type) {
  Tsolver_run run(solver_type, data_for(solver_type, 61, 1), data_for(solver_type, 29, 2));
  // Unequal weights make a mix-up of the two sides show in the gap. Least squares keeps the
  // weights 1 and 1.
  if (solver_type != SVM_LS_2D) run.neg_weight = 0.3, run.pos_weight = 0.7;
  return run;
}

// The primal loss of a residual in scaled units, and the dual's penalty for a coefficient, which is infinite outside
// the box. For the hinge loss both are multiplied by the label, and predictions are clipped.
std::pair<double, double> loss_and_penalty(const Tsolver_run& run, double C, double label, double residual,
                                           double alpha) {
  const auto weight = [&](double side) { return C * (side >= 0 ? run.pos_weight : run.neg_weight); };
  // The tolerance is relative, so it forgives rounding at a bound but gives no room at a bound of
  // 0. An infinite penalty drives the dual to minus infinity and the gap to infinity, which fails
  // the comparison in the caller.
  const auto box = [](double value, double low, double high) {
    return value >= low * (1 + 1e-12) && value <= high * (1 + 1e-12) ? 0.0 : INFINITY;
  };
  switch (run.control.solver_type) {
    case SVM_HINGE_2D:
      // With a label of 1 or -1, label * residual is 1 - label * prediction. The upper limit 2 is
      // the loss of a prediction clipped to the wrong side: label 1 and prediction -3 would give
      // 4, but count as 2.
      return {weight(label) * std::clamp(label * residual, 0.0, 2.0), box(label * alpha, 0.0, weight(label))};
    case SVM_QUANTILE:
      return {weight(residual) * std::abs(residual), box(alpha, -weight(-1), weight(1))};
    default:
      // The penalty is the largest value of alpha * r - w * r * r over r, reached at r = alpha /
      // (2 * w). That r has the sign of alpha, so alpha picks the weight. For w = 1 and alpha = 2
      // it is 1.
      return {weight(residual) * residual * residual, alpha * alpha / (4 * weight(alpha))};
  }
}

// Works in units where the labels span a range of length 2 around the offset, so coefficients,
// labels and predictions are divided by scale. The labels must take at least two different values,
// or scale would be 0.
double duality_gap(const Tsolver_run& run, const Tsolved& point) {
  const std::vector<double> labels = run.training.get_labels();
  const double scale = (std::ranges::max(labels) - std::ranges::min(labels)) / 2;
  // Lambda is read from the point and not from the list given to solve, because a line may be
  // solved in reverse order.
  const double C = 1 / (2 * point.info.lambda * run.training.size());
  Tpoint alpha(labels.size());
  for (unsigned s = 0; s < point.solution.size(); s++)
    alpha[point.solution.index[s]] = point.solution.coefficient[s] / scale;

  // Half the sum of alpha[i] * f is half the squared norm of the solution, which the primal adds
  // to its losses and the dual subtracts. Samples missing from the solution keep alpha = 0 and
  // still contribute their loss and penalty.
  double primal = 0.0, dual = 0.0;
  for (unsigned i = 0; i < labels.size(); i++) {
    const double y = (labels[i] - point.solution.offset) / scale;
    const double f = (run.value(point.solution, run.training[i]) - point.solution.offset) / scale;
    const auto [loss, penalty] = loss_and_penalty(run, C, y, y - f, alpha[i]);
    primal += alpha[i] * f / 2 + loss;
    dual += alpha[i] * y - alpha[i] * f / 2 - penalty;
  }
  return primal - dual;
}

double mean_loss(const Tsolver_run& run, const Tsvm_solution& f, const Tdataset& data) {
  Tloss_function loss(run.control.loss_control);
  loss.set_weights(run.neg_weight, run.pos_weight);
  // Predictions from run.value are not clipped, so the loss has to know the clipping value of this
  // solution.
  loss.set_clipp_value(f.clipp_value);
  double sum = 0.0;
  for (unsigned i = 0; i < data.size(); i++) sum += loss.evaluate(data[i].label, run.value(f, data[i]));
  return sum / data.size();
}

void expect_optimal_with_true_errors(const Tsolver_run& run, const std::vector<Tsolved>& line, double eps) {
  for (const Tsolved& point : line) {
    SCOPED_TRACE(point.info.lambda);
    // The gap belongs to half the squared norm plus C times the summed losses, which is 1 / (2 *
    // lambda) times lambda * norm^2 plus the mean loss. A threshold eps on the latter grows by
    // that factor: eps = 0.001 at lambda = 0.1 allows 0.005.
    EXPECT_LE(duality_gap(run, point), eps / (2 * point.info.lambda) + 1e-10);
    EXPECT_NEAR(point.info.train_error, mean_loss(run, point.solution, run.training), 1e-9);
    EXPECT_NEAR(point.info.val_error, mean_loss(run, point.solution, run.validation), 1e-9);
    EXPECT_EQ(point.info.SVs, static_cast<int>(point.solution.size()));
  }
}

std::vector<std::pair<int, int>> start_methods_of(unsigned solver_type) {
  // Pairs of cold and warm start. A method that a solver refuses must not appear here, as
  // run_solver would raise an error; the quantile solver, for one, has no warm start 1.
  if (solver_type == SVM_HINGE_2D) return {{0, 0}, {1, 1}, {0, 1}, {0, 2}, {1, 3}, {0, 4}, {1, 4}, {1, 5}, {1, 6}};
  if (solver_type == SVM_QUANTILE) return {{0, 0}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}};
  return {{0, 0}, {0, 2}};
}

// Gauss-Jordan elimination on copies of its arguments: each pivot clears its column above and
// below, which leaves a diagonal matrix. Rows are not exchanged, so the matrix must keep its
// pivots away from 0, as a positive definite one does.
Tpoint solve_by_elimination(std::vector<Tpoint> matrix, Tpoint right) {
  for (unsigned pivot = 0; pivot < right.size(); pivot++) {
    for (unsigned i = 0; i < right.size(); i++) {
      if (i == pivot) continue;
      const double factor = matrix[i][pivot] / matrix[pivot][pivot];
      for (unsigned j = 0; j < right.size(); j++) matrix[i][j] -= factor * matrix[pivot][j];
      right[i] -= factor * right[pivot];
    }
  }
  for (unsigned i = 0; i < right.size(); i++) right[i] /= matrix[i][i];
  return right;
}

}  // namespace

class Optimality : public testing::TestWithParam<unsigned> {};
INSTANTIATE_TEST_SUITE_P(Solvers, Optimality, testing::Values(SVM_LS_2D, SVM_HINGE_2D, SVM_QUANTILE, SVM_EXPECTILE_2D));

TEST_P(Optimality, HoldsAlongALambdaLineForEveryStartMethod) {
  for (const auto& [cold, warm] : start_methods_of(GetParam())) {
    for (const unsigned wss_method : {WSS_PLAIN, WSS_WITH_NNS}) {
      SCOPED_TRACE(testing::Message() << "cold " << cold << ", warm " << warm << ", selection " << wss_method);
      Tsolver_run run = run_for(GetParam());
      run.control.cold_start = cold, run.control.warm_start = warm, run.control.wss_method = wss_method;
      // The second pass solves the line again with the same solver object and overwrites the
      // results, so what is checked below also depends on a clean restart of the line.
      run.passes = 2;
      const std::vector<Tsolved> line = run.solve(lambdas);
      expect_optimal_with_true_errors(run, line, 0.001);
      if (wss_method == WSS_PLAIN) {
        EXPECT_EQ(line.back().info.tries_2D, 0u);
      }
    }
  }
}

TEST_P(Optimality, SolutionsAreTheSameForEveryTeamAndMemoryModel) {
  // The comparison is exact, to the last bit. It holds as long as neither the number of threads
  // nor the way kernel rows are stored changes the order in which numbers are added.
  const std::vector<Tsolved> expected = run_for(GetParam()).solve(lambdas);
  for (const unsigned model : {BLOCK, CACHE, EMPTY}) {
    for (const unsigned threads : {1, 3}) {
      Tsolver_run run = run_for(GetParam());
      run.threads = threads;
      run.control.training_kernel_control.memory_model_kernel = model;
      run.control.validation_kernel_control.memory_model_kernel = model == BLOCK ? BLOCK : EMPTY;
      const std::vector<Tsolved> line = run.solve(lambdas);
      for (unsigned l = 0; l < line.size(); l++) {
        EXPECT_EQ(line[l].solution.coefficient, expected[l].solution.coefficient) << model << ", " << threads;
        EXPECT_EQ(line[l].info.val_error, expected[l].info.val_error);
      }
    }
  }
}

TEST_P(Optimality, AThresholdBeyondDoublePrecisionEndsAtTheOptimum) {
  // At a distance of 0.1 the kernel is exp(-100) for gamma = 0.01 and about 0.99999 for gamma =
  // 30, so the matrix goes from almost diagonal to almost constant.
  for (const double gamma : {0.01, 0.5, 30.0}) {
    Tsolver_run run = run_for(GetParam());
    run.gamma = gamma;
    // Rounding keeps the gap from meeting such a threshold, so the solver has to notice by itself
    // that it makes no more progress.
    run.control.stop_eps = 1e-300;
    for (const Tsolved& point : run.solve(lambdas)) EXPECT_LE(duality_gap(run, point), 1e-9 / point.info.lambda);
  }
}

TEST_P(Optimality, AHardProblemIsNotCutShort) {
  Tsolver_run run = run_for(GetParam());
  run.control.stop_eps = 1e-6;
  expect_optimal_with_true_errors(run, run.solve({1e-6}), 1e-6);
}

TEST(StallWatch, WaitsForAGapThatStillFallsWhenTheDualNoLongerShowsIt) {
  Tsolver_run run(SVM_QUANTILE, data_for(SVM_QUANTILE, 11, 1));
  // At lambda = 1e-6 this threshold means a gap of 5e-5, while the box reaches C = 1 / (2e-6 *
  // 11), about 45000.
  run.gamma = 1.0, run.control.stop_eps = 1e-10;
  run.neg_weight = run.pos_weight = 0.5;
  const Tsolved point = run.solve({1e-6})[0];
  EXPECT_LE(duality_gap(run, point), 2e-10 / (2 * point.info.lambda));  // with room for the test's own rounding
}

// After a warm start at a tiny lambda no step shows in the dual any more, while the gap still jumps up and down by far
// more than its rounding, and now and then comes lower, until it comes below the threshold.
TEST(StallWatch, WaitsForAGapThatStillComesLowerWhenTheDualCannotShowTheGains) {
  Tsolver_run run(SVM_QUANTILE, data_for(SVM_QUANTILE, 20, 4));
  run.gamma = 0.5, run.control.stop_eps = 1e-12, run.control.warm_start = SOLVER_INIT_KEEP;
  run.neg_weight = 0.2, run.pos_weight = 0.8;
  const Tsolved point = run.solve({3e-6, 1e-6}).back();
  EXPECT_LE(duality_gap(run, point), 1e-12 / (2 * point.info.lambda));
}

// Gaps that creep down by less than their rounding, as between two samples that are all but equal after a warm start
// or in a box of size 1e28; a gap that swings up and down by far more than its rounding, but never below its lowest
// value; and one that swings so but comes lower every 100 steps, sooner than the watch loses patience.
TEST(StallWatch, GivesUpWhenNeitherTheDualRisesNorTheGapComesLower) {
  struct Tcase {
    Tpair_step step;
    double (*gap_after)(unsigned steps);
    bool stalls;
  };
  const auto creeping = [](unsigned steps) { return 1e-7 - steps * 1e-17; };
  const auto wobbling = [](unsigned steps) { return 2.0 + (steps % 2 == 0 ? 1e-9 : -1e-9); };
  // The integer division lowers the gap by 1e-8 at steps 100, 200 and so on. That is more than the
  // full swing of 2e-9, so each drop sets a new lowest value.
  const auto wobbling_lower = [](unsigned steps) { return 2.0 + (steps % 2 == 0 ? 1e-9 : -1e-9) - steps / 100 * 1e-8; };
  constexpr Tpair_step no_gain{0, 1, 0.5, 0.0, 0.0};
  for (const Tcase& c :
       {Tcase{{0, 1, 0.5, 0.0, 1e-21}, creeping, true}, Tcase{{0, 1, 1e28, 1e28, 1e25}, creeping, true},
        Tcase{no_gain, wobbling, true}, Tcase{no_gain, wobbling_lower, false}}) {
    Tstall_watch watch(10, 2.0);
    unsigned steps = 0;
    while (steps < 10000 && !watch.stalls_after(c.step, {.slack_sum = c.gap_after(steps)})) steps++;
    // Reaching 10000 steps counts as not having stalled.
    EXPECT_EQ(steps < 10000, c.stalls) << c.step.gain << ", " << c.gap_after(1);
  }
}

TEST(StallWatch, RefusesToFollowADualThatRisesWithoutEnd) {
  Tstall_watch watch(2, 0.0);
  // Counts the calls that returned without an error and lives outside the lambda, so that it can
  // be read after the error. The limit of 3000000 ends the loop should the watch fail to raise
  // one.
  unsigned steps = 0;
  const auto follow = [&] {
    while (steps < 3000000 && !watch.stalls_after({0, 1, 0.5, 0.5, 1.0}, {.slack_sum = 1e12})) steps++;
  };
  EXPECT_TRUE(contains(error_of(follow), "has not converged"));
  EXPECT_EQ(steps, 2000000u);
}

TEST(LeastSquares, AgreesWithItsLinearSystemAndWithTheMiddleExpectile) {
  constexpr double lambda = 0.002;
  Tsolver_run squares = run_for(SVM_LS_2D);
  Tsolver_run expectile(SVM_EXPECTILE_2D, squares.training);
  squares.control.stop_eps = expectile.control.stop_eps = 1e-300;
  // Agreement at lambda / 2 means that the middle expectile weighs a squared residual by one half,
  // which halving lambda balances.
  const Tsvm_solution f = squares.solve({lambda})[0].solution, g = expectile.solve({lambda / 2})[0].solution;

  const unsigned n = squares.training.size();
  Tpoint centred = squares.training.get_labels();
  const double mean = std::accumulate(centred.begin(), centred.end(), 0.0) / n;
  std::vector<Tpoint> matrix(n, Tpoint(n));
  for (unsigned i = 0; i < n; i++) {
    centred[i] -= mean;
    for (unsigned j = 0; j < n; j++) matrix[i][j] = squares.kernel(squares.training[i], squares.training[j]);
    // The optimum solves (K + lambda * n * I) * alpha = centred labels. Samples that come twice
    // give K equal rows, and it is this term, 0.002 * 61 = 0.122, that makes the matrix positive
    // definite for the elimination.
    matrix[i][i] += lambda * n;
  }
  const Tpoint expected = solve_by_elimination(matrix, centred);

  for (const Tsvm_solution& solution : {f, g}) {
    // The loop below pairs coefficient i with sample i, which needs a solution that holds all
    // samples.
    ASSERT_EQ(solution.size(), n);
    EXPECT_NEAR(solution.offset, mean, 1e-12);
    for (unsigned i = 0; i < n; i++) EXPECT_NEAR(solution.coefficient[i], expected[i], 1e-4);
  }
}

}  // namespace nimbar::test
