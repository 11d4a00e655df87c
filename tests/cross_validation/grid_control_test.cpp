/*
 * Checks how grid settings turn into gammas, weights and lambdas, and how they are stored. The
 * numeric tests set a few fields, call scale_endpoints where the end points depend on the data,
 * and then ask for single positions on an axis. That call has to come first, as it replaces the
 * end points the axes run between. The record tests compare exact text and so fix the order of the
 * fields too.
 */
#include "cross_validation/grid_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>

#include "cross_validation/grid.h"
#include "support/records.h"

namespace nimbar::test {
namespace {

// Four steps from 8 to 1 have the ratio 2, so the unscaled axis is 8, 4, 2, 1. A factor of 9 lifts
// it by two steps to 32, while 1/9 lowers it by one step to 4. Equal end points have the ratio 1
// and cannot move, a single step gives min_gamma, and a list ignores the factor.
TEST(GridControl, GammasMoveByWholeStepsWithTheSizeOfTheCell) {
  const struct {
    Tgrid_control control;
    double first, second;
  } cases[] = {
      {{.gamma_steps = 4, .max_gamma = 8, .min_gamma = 1}, 8, 4},
      {{.gamma_steps = 4, .max_gamma = 8, .min_gamma = 1, .spatial_scale_factor = 9}, 32, 16},
      {{.gamma_steps = 4, .max_gamma = 8, .min_gamma = 1, .spatial_scale_factor = 1.0 / 9}, 4, 2},
      {{.gamma_steps = 4, .max_gamma = 8, .min_gamma = 1, .scale_gamma = false, .spatial_scale_factor = 9}, 8, 4},
      {{.gamma_steps = 4, .max_gamma = 3, .min_gamma = 3, .spatial_scale_factor = 9}, 3, 3},
      {{.gamma_steps = 1, .max_gamma = 8, .min_gamma = 1, .spatial_scale_factor = 9}, 1, 1},
      {{.spatial_scale_factor = 9, .gamma_list = {2, 7}}, 2, 7},
  };
  for (const auto& [control, first, second] : cases) {
    EXPECT_NEAR(control.compute_gamma(0), first, 1e-12);
    EXPECT_NEAR(control.compute_gamma(1), second, 1e-12);
  }
}

TEST(GridControl, WeightsOfAnAxisAddUpToOne) {
  const struct {
    Tgrid_control control;
    unsigned k;
    double negative, positive;
  } cases[] = {
      {{.swap_weights = true, .max_weight = 0.5, .min_weight = 0.2}, 0, 0.2, 0.5},
      {{.weight_steps = 4, .max_weight = 0.8, .min_weight = 0.2}, 1, 0.6, 0.4},
      {{.weight_steps = 4, .swap_weights = true, .max_weight = 0.8, .min_weight = 0.2}, 1, 0.4, 0.6},
      {{.weight_steps = 4, .geometric_weights = true, .max_weight = 0.8, .min_weight = 0.1}, 1, 0.8, 0.2},
      {{.weight_steps = 2, .max_weight = 1.0, .min_weight = 0.0}, 1, 0.0, 1.0},
      {{.weight_steps = 1, .weight_list = {0.3}}, 0, 0.7, 0.3},
  };
  for (const auto& c : cases) {
    double negative = -1.0, positive = -1.0;
    c.control.compute_weights(negative, positive, c.k);
    EXPECT_NEAR(negative, c.negative, 1e-15);
    EXPECT_NEAR(positive, c.positive, 1e-15);
  }
}

TEST(GridControl, EndPointsFollowTheTrainingSizePerFold) {
  Tgrid_control control;
  // Five folds train on four fifths of the data, 800 of 1000 and 100 of 125 samples. The largest
  // gamma grows by (1 + 5/100)^2 in two dimensions, the smallest shrinks by the square root of
  // 100, and the smallest lambda is divided by 800.
  control.scale_endpoints({.number_of_folds = 5}, 1000, 125, 2);
  EXPECT_NEAR(control.compute_gamma(0), 1.05 * 1.05 * 5.0, 1e-12);
  EXPECT_NEAR(control.compute_gamma(9), 0.2 / 10, 1e-15);
  EXPECT_DOUBLE_EQ(control.compute_lambda(0), 0.1);
  EXPECT_DOUBLE_EQ(control.compute_lambda(9), 0.001 / 800);

  // Scaling again starts from the unscaled end points, not from the 0.02 above. Zero samples and
  // zero dimensions count as one, which gives (1 + 5/1) * 5 = 30.
  control.scale_endpoints({.number_of_folds = 5}, 0, 1, 0);
  EXPECT_DOUBLE_EQ(control.compute_gamma(0), 6 * 5.0);
  EXPECT_DOUBLE_EQ(control.compute_gamma(9), 0.2);
  EXPECT_DOUBLE_EQ(control.compute_lambda(9), 0.001);
}

TEST(GridControl, GammasOfTinyCellsStayFiniteInAnyDimension) {
  Tgrid_control control;
  // 6^1000 overflows a double, so the growth is dropped and 5.0 stays.
  control.scale_endpoints({}, 2, 2, 1000);
  EXPECT_EQ(control.compute_gamma(0), 5.0);

  control.spatial_scale_factor = 2.0;
  control.scale_endpoints({}, 2, 2, 390);
  // 6^390 still fits, but the steps are now so wide that moving the axis up by one leaves the
  // range of a double. Position 0 is held at the largest finite value, and position 1 takes the
  // former maximum.
  EXPECT_EQ(control.compute_gamma(0), std::numeric_limits<double>::max());
  EXPECT_DOUBLE_EQ(control.compute_gamma(1), 5.0 * std::pow(6.0, 390));
}

TEST(GridControl, ListedLambdasDescendAlsoWhenTheyAreGivenAsC) {
  for (const bool as_C : {false, true}) {
    Tgrid_control control{.lambda_steps = 3, .interpret_as_C = as_C, .lambda_list = {10, 1, 100}};
    // One fold with a train_fraction of 0.5 trains on 50 samples. A listed C of 1 becomes 1 / (2 *
    // 50 * 1) = 0.01 and a C of 100 becomes 0.0001, so ascending C means descending lambda.
    control.scale_endpoints({.number_of_folds = 1, .train_fraction = 0.5}, 100, 7, 1);
    for (unsigned k = 0; k < 3; k++)
      EXPECT_DOUBLE_EQ(control.compute_lambda(k), (as_C ? 0.01 : 100.0) / std::pow(10.0, k));
  }
}

TEST(GridControl, RefusesValuesThatNoSolverCanUse) {
  Tgrid_control control{.max_gamma_unscaled = INFINITY};
  control.scale_endpoints({}, 2, 2, 1);
  EXPECT_EQ(error_of([&] { control.compute_gamma(0); }),
            "The gamma number 0 of the grid is inf, which is not finite and positive.");
  EXPECT_TRUE(
      contains(error_of([] { Tgrid_control{.min_lambda = 0.0}.compute_lambda(1); }), "not finite and positive"));

  double negative, positive;
  // A geometric axis cannot start at zero, as no finite ratio leads away from it; the linear axis
  // above can.
  control = {.weight_steps = 3, .geometric_weights = true, .min_weight = 0.0};
  EXPECT_TRUE(contains(error_of([&] { control.compute_weights(negative, positive, 1); }), "not finite and positive"));
  EXPECT_EQ(error_of([] {
              Tgrid_control{.gamma_list = {3, 2, 1}}.compute_gamma(3);
            }),
            "Trying to access gamma number 3 but there are only 3 gammas.");
}

// Steps that the lists contradict, as a caller may leave them.
TEST(GridControl, AListInForceGivesItsAxisItsLength) {
  const Tgrid_control control{.gamma_steps = 5,
                              .gamma_list = {3.0, 0.5},
                              .swap_weights = true,
                              .weight_list = {0.25, 0.75},
                              .lambda_list = {0.5}};
  // Lambdas come first, then gammas and weights. The gamma axis is written with 2 steps, the
  // length of its list, and not with the 5 that were set.
  const std::string record =
      "1 0.001000000000000  0.100000000000000  1\n0.500000000000000 \n"
      "2 0.200000000000000  5.000000000000000  2\n3.000000000000000 0.500000000000000 \n"
      "2 1 0 1.000000000000000  1.000000000000000  2\n0.250000000000000 0.750000000000000 \n"
      "1 0 1 \n";
  EXPECT_EQ(record_of(control), record);
  EXPECT_EQ(record_of(record_from<Tgrid_control>(record)), record);

  Tgrid grid;
  grid.resize(control);
  EXPECT_EQ(std::tuple(grid.gammas(), grid.weights(), grid.lambdas()), std::tuple(2u, 2u, 1u));
  // With swap_weights the listed 0.75 is the negative weight; without it a listed value is the
  // positive one.
  EXPECT_EQ(std::tuple(grid.record({1, 1, 0}).gamma, grid.record({1, 1, 0}).neg_weight), std::tuple(0.5, 0.75));
}

TEST(GridControl, ReadsItsRecordBack) {
  const std::string record =
      "7 0.001000000000000  0.100000000000000  0\n"
      "2 0.200000000000000  5.000000000000000  2\n3.000000000000000 0.500000000000000 \n"
      "4 1 0 0.250000000000000  0.750000000000000  0\n"
      "0 0 1 \n";
  const Tgrid_control control{.gamma_steps = 2,
                              .gamma_list = {3.0, 0.5},
                              .weight_steps = 4,
                              .swap_weights = true,
                              .max_weight = 0.75,
                              .min_weight = 0.25,
                              .lambda_steps = 7,
                              .scale_lambda = false};
  EXPECT_EQ(record_of(control), record);
  EXPECT_EQ(record_of(record_from<Tgrid_control>(record)), record);
  const auto read = [](FILE* fp) { Tgrid_control().read_from_file(fp); };
  EXPECT_TRUE(is_corrupted("0 1 1 0  1 1 1 0  1 0 0 1 1 0  1 0 1", read));
  // A list of two gammas on an axis of three, and a single pair of weights in which no class counts.
  const std::string lambdas = "7 0.001000000000000 0.100000000000000 0\n";
  const std::string gammas = "2 0.200000000000000 5.000000000000000 0\n";
  EXPECT_TRUE(is_corrupted(lambdas + "3 0.200000000000000 5.000000000000000 2\n3.000000000000000 0.500000000000000\n" +
                               "4 1 0 0.250000000000000 0.750000000000000 0\n0 0 1\n",
                           read));
  EXPECT_TRUE(is_corrupted(lambdas + gammas + "1 0 0 0.000000000000000 0.000000000000000 0\n0 0 1\n", read));
  // One weight may be zero as long as the other is not.
  EXPECT_FALSE(is_corrupted(lambdas + gammas + "1 0 0 0.000000000000000 1.000000000000000 0\n0 0 1\n", read));
}

}  // namespace
}  // namespace nimbar::test
