/*
 * Checks how the folds of one cell are weighed against each other from their validation errors,
 * the size of the cell and the kind of vote. A table of cases covers graded weights, cut-offs and
 * degenerate cells, and a second test covers the vote that looks at the error on one class.
 */
#include "prediction/fold_weights.h"

#include <gtest/gtest.h>

#include <cmath>

#include "prediction/hand_made_models.h"

namespace nimbar::test {
namespace {

// Marks a fold without a trained function. It differs from -1, which the table uses for a trained
// function with unknown error.
constexpr double untrained = -7.0;

std::vector<Tsvm_decision_function> folds_with(const Tvalues& errors) {
  std::vector<Tsvm_decision_function> folds;
  for (const double error : errors)
    folds.push_back(error == untrained ? Tsvm_decision_function() : function_with({1.0}, error));
  return folds;
}

TEST(FoldWeights, FollowTheValidationErrors) {
  // The errors 0.1, 0.2 and 0.3 of the graded case have the exponents -4/3, -8/3 and -4, and 0.1
  // occurs three times in the sum.
  const double a = std::exp(-4.0 / 3), b = std::exp(-8.0 / 3), c = std::exp(-4.0), sum = 3 * a + b + c;
  const double of_better = 1 / (1 + std::exp(-0.5));
  // The regression rows fit the exponent samples per fold * error difference / 20: 200 / 2 * 0.1 /
  // 20 = 0.5, and 3000 / 3 * 0.1 / 20 = 5. At 3300 samples it is 5.5, and the weight is expected
  // to be exactly 0. For the huge cell, exponentials of the errors themselves would all vanish and
  // leave 0 / 0, so differences matter.
  const struct {
    const char* name;
    Tvalues errors;
    unsigned cell_size;
    Tvote_control vote;
    Tvalues weights;
  } cases[] = {
      {"graded", {0.1, 0.1, 0.2, 0.1, 0.3}, 2000, {}, {a / sum, a / sum, b / sum, a / sum, c / sum}},
      {"no errors", {0, 0}, 100, {}, {0.5, 0.5}},
      {"unweighted", {0.1, 0.9}, 10000, {.weighted = false}, {0.5, 0.5}},
      {"a majority decides alone", {0.1, 0.2}, 200, {}, {1, 0}},
      {"but not in regression", {0.1, 0.2}, 200, regression_vote, {of_better, 1 - of_better}},
      {"small",
       {0.1, 0.1, 0.2},
       3000,
       regression_vote,
       {1 / (2 + std::exp(-5.0)), 1 / (2 + std::exp(-5.0)), 1 / (2 * std::exp(5.0) + 1)}},
      {"negligible", {0.1, 0.1, 0.2}, 3300, regression_vote, {0.5, 0.5, 0}},
      {"a huge cell does not underflow", {0.3, 0.3}, 1000000, regression_vote, {0.5, 0.5}},
      {"an unknown error is no advantage", {0.1, 0.2, -1}, 9000, regression_vote, {1, 0, 0}},
      {"untrained", {untrained, 0.2, 0.2}, 2, {}, {0, 0.5, 0.5}},
      {"untrained, unweighted", {untrained, 0.1, 0.2}, 2, {.weighted = false}, {0, 0.5, 0.5}},
      {"none trained", {untrained, untrained}, 1, {}, {0, 0}},
      {"empty cell", {0.1, 0.1}, 0, {}, {0, 0}},
  };
  for (const auto& [name, errors, cell_size, vote, expected] : cases) {
    const Tvalues weights = fold_weights(folds_with(errors), cell_size, vote);
    ASSERT_EQ(weights.size(), expected.size()) << name;
    for (unsigned fold = 0; fold < weights.size(); fold++) EXPECT_NEAR(weights[fold], expected[fold], 1e-14) << name;
  }
}

TEST(FoldWeights, NPLJudgesByTheErrorOnTheOtherClass) {
  std::vector<Tsvm_decision_function> folds = folds_with({0.2, 0.2});
  // The overall errors are equal, so the class errors alone decide. With npl_class -1 the positive
  // errors 0.1 and 0.3 favour fold 0; with 1 the negative errors 0.3 and 0.1 favour fold 1.
  folds[0].pos_error = folds[1].neg_error = 0.1;
  folds[0].neg_error = folds[1].pos_error = 0.3;
  EXPECT_EQ(fold_weights(folds, 100, {.scenario = VOTE_NPL, .npl_class = -1}), (Tvalues{1, 0}));
  EXPECT_EQ(fold_weights(folds, 100, {.scenario = VOTE_NPL, .npl_class = 1}), (Tvalues{0, 1}));
}

}  // namespace
}  // namespace nimbar::test
