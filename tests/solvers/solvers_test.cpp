/*
 * Drives the solvers through Tsolver_run and checks what surrounds the optimum: constant solutions
 * for tiny sets, refused settings and labels, printed gaps, and the counters in the info. Expected
 * values are worked out by hand or recomputed from the returned solution with run.value. Texts are
 * caught with output_of, error_of and report_of, so the tests depend on the exact wording of
 * messages. The last tests cover the kernel rule and the template solver.
 */
#include <algorithm>
#include <cstdio>
#include <tuple>

#include "solvers/solver_run.h"
#include "support/display_level.h"
#include "support/output.h"

namespace nimbar::test {

namespace {

Tdataset on_a_line(const std::vector<double>& labels) {
  std::vector<Tpoint> points;
  for (unsigned i = 0; i < labels.size(); i++) points.push_back({0.3 * i});
  return dataset_of(points, labels);
}

}  // namespace

TEST(Solvers, EightSamplesGiveAConstantAndItsErrors) {
  struct Tcase {
    unsigned solver_type;
    std::vector<double> labels;
    double constant, error;
  };
  const std::vector<double> skewed = {1, 1, 1, 1, 2, 2, 3, 5};
  // The hinge constant is the more frequent label, with 1 winning a tie. The skewed labels sum to
  // 16, so their mean is 2 and the mean squared error (4 * 1 + 1 + 9) / 8. Their median lies
  // halfway between 1 and 2, and the absolute deviations from 1.5 sum to 8, hence the error 1.
  for (const Tcase& c : {Tcase{SVM_HINGE_2D, {-1, -1, -1, -1, -1, 1, 1, 1}, -1, 3.0 / 8},
                         Tcase{SVM_HINGE_2D, {-1, 1}, 1, 0.5}, Tcase{SVM_LS_2D, skewed, 2, 14.0 / 8},
                         Tcase{SVM_QUANTILE, skewed, 1.5, 1.0}, Tcase{SVM_EXPECTILE_2D, skewed, 2, 14.0 / 8}}) {
    const Tdisplay_level level(4);
    Tsolver_run run(c.solver_type, on_a_line(c.labels), on_a_line(c.labels));
    std::vector<Tsolved> line;
    EXPECT_TRUE(contains(output_of([&] { line = run.solve({0.1, 0.01}); }), "size is not greater than 8."));
    for (const Tsolved& point : line) {
      EXPECT_EQ(point.solution.size(), 0u);
      EXPECT_DOUBLE_EQ(point.solution.offset, c.constant) << c.solver_type;
      EXPECT_DOUBLE_EQ(point.info.train_error, c.error) << c.solver_type;
      EXPECT_DOUBLE_EQ(point.info.val_error, c.error) << c.solver_type;
    }
  }
}

TEST(Solvers, WithoutTrainingSamplesTheErrorsHaveNoValue) {
  for (unsigned type = 0; type < SOLVER_TYPES_MAX; type++) {
    // Validation samples do exist here, yet their error must be -1 as well, because there is no
    // solution to judge.
    Tsolver_run run(type, {}, on_a_line({1, -1}));
    run.threads = 3;
    const Tsolved point = run.solve({0.1})[0];
    EXPECT_EQ(point.info.train_error, -1.0) << type;
    EXPECT_EQ(point.info.val_error, -1.0) << type;
    EXPECT_EQ(point.solution.size(), 0u);
  }
}

// The least-squares gap is slack_sum - norm_etc, and the expectile gap slack_sum + norm_etc. A line starts from zero
// coefficients, where norm_etc is 0 and has no sign.
TEST(Solvers, TheStartLineGivesNormEtcTheSignThatMakesTheGap) {
  for (const auto& [solver_type, sign] : {std::pair{SVM_LS_2D, -1.0}, std::pair{SVM_EXPECTILE_2D, 1.0}}) {
    const Tdisplay_level level(4);
    Tsolver_run run(solver_type, data_for(solver_type, 30, 1));
    run.control.warm_start = SOLVER_INIT_KEEP;
    const std::string output = output_of([&] { run.solve({0.1, 0.01}); });
    // The text also rules out a negative zero, which would print as -0.000000.
    EXPECT_TRUE(contains(output, "\nInit method 0. norm_etc = 0.000000, slack_sum = "));
    const std::size_t line = output.find("Init method 2.");
    ASSERT_NE(line, std::string::npos);
    double norm_etc = 0.0, slack_sum = 0.0, pd_gap = 0.0;
    ASSERT_EQ(std::sscanf(output.c_str() + line, "Init method 2. norm_etc = %lf, slack_sum = %lf, pd_gap = %lf",
                          &norm_etc, &slack_sum, &pd_gap),
              3);
    // With a norm_etc near 0 both signs would pass the next check.
    EXPECT_GT(std::abs(norm_etc), 0.01);
    // Three numbers printed with six decimals are each off by up to 5e-7, together 1.5e-6, which
    // the tolerance covers.
    EXPECT_NEAR(pd_gap, slack_sum + sign * norm_etc, 2e-6) << solver_type;
  }
}

TEST(Solvers, RefuseStartMethodsThatTheyDoNotHave) {
  const auto error_for = [](unsigned type, int cold, int warm) {
    Tsolver_run run(type, data_for(type, 12, 1));
    run.control.cold_start = cold, run.control.warm_start = warm;
    // Two lambdas are needed, since the warm start method comes into play at the second one.
    return error_of([&] { run.solve({0.1, 0.01}); });
  };
  EXPECT_EQ(error_for(SVM_QUANTILE, 0, 1),
            "\nQuantile solver must not be warm started by method 1.\nAllowed methods 0, 2, 3, 4, 5, and 6.");
  EXPECT_EQ(error_for(SVM_LS_2D, 1, 2),
            "\nLeast squares solver must not be cold started by method 1.\nAllowed methods are 0.");
  EXPECT_EQ(error_for(SVM_EXPECTILE_2D, 0, 4),
            "\nExpectile solver must not be warm started by method 4.\nAllowed methods are 0 and 2.");
  EXPECT_EQ(error_for(KERNEL_RULE, 0, 2),
            "\nKernel rule must not be warm started by method 2.\nAllowed methods are 0.");
  EXPECT_EQ(error_for(SVM_HINGE_2D, 0, 7), "Unknown solver initialization method 7 for hinge-SVM solver.");
  // Method 4 is a valid warm start for the hinge solver, so it is the cold start that is refused
  // here.
  EXPECT_EQ(error_for(SVM_HINGE_2D, 4, 4), "Unknown solver initialization method 4 for hinge-SVM solver.");
}

TEST(Solvers, RefuseGridPointsAndLabelsThatMakeNoProblem) {
  struct Tcase {
    unsigned solver_type, data_type;
    double gamma, lambda, neg_weight, pos_weight;
    const char* message;
  };
  // The data type is separate from the solver type so that the hinge solver can be given
  // real-valued labels. The last two cases follow from C = 1 / (2 * lambda * n) with n = 20: for
  // lambda = 1e-320 the quotient exceeds the largest double, and for 1e308 the product 2 * lambda
  // already does, which leaves C = 0.
  for (const Tcase& c : {Tcase{SVM_HINGE_2D, SVM_LS_2D, 1, 0.1, 1, 1, "needs the labels -1 and 1"},
                         Tcase{SVM_HINGE_2D, SVM_HINGE_2D, 1, 0.1, NAN, 1, "class weight"},
                         Tcase{SVM_QUANTILE, SVM_LS_2D, 1, 0.1, 0, 0, "define no level"},
                         Tcase{SVM_EXPECTILE_2D, SVM_LS_2D, 1, 0.1, 0, 1, "both weights must be positive"},
                         Tcase{SVM_LS_2D, SVM_LS_2D, 0, 0.1, 1, 1, "gamma = 0"},
                         Tcase{SVM_LS_2D, SVM_LS_2D, 1, INFINITY, 1, 1, "lambda = inf"},
                         Tcase{SVM_LS_2D, SVM_LS_2D, 1, 1e-320, 1, 1, "C = inf"},
                         Tcase{SVM_LS_2D, SVM_LS_2D, 1, 1e308, 1, 1, "C = 0"}}) {
    Tsolver_run run(c.solver_type, data_for(c.data_type, 20, 1));
    run.gamma = c.gamma, run.neg_weight = c.neg_weight, run.pos_weight = c.pos_weight, run.threads = 3;
    const std::string report = report_of([&] { run.solve({c.lambda}); });
    EXPECT_TRUE(contains(report, "DATA MISMATCH ERROR"));
    EXPECT_TRUE(contains(report, c.message));
  }
}

TEST(Solvers, RefuseLabelsWhoseErrorsOverflow) {
  // The labels are finite, but the square of 1e200 is not.
  Tsolver_run run(SVM_LS_2D, dataset_of({{0}, {0}}, {1e200, -1e200}));
  EXPECT_TRUE(contains(error_of([&] { run.solve({0.1}); }), "overflows"));
}

// Each point comes twice, with labels 0.5 above and below a line.
TEST(Solvers, FitTheMeanOfEqualSamplesHoweverSmallLambdaIs) {
  std::vector<Tpoint> points;
  std::vector<double> labels;
  for (int x = 0; x < 6; x++) {
    points.insert(points.end(), 2, Tpoint{1.0 * x});
    // Equal points share one prediction, so the best one is the middle x / 7, with a squared error
    // of 0.5 * 0.5 = 0.25 that no small lambda can remove. Sample 2 is the first with x = 1, hence
    // the expected value 1 / 7.
    labels.insert(labels.end(), {x / 7.0 - 0.5, x / 7.0 + 0.5});
  }
  for (const unsigned solver_type : {SVM_LS_2D, SVM_EXPECTILE_2D}) {
    Tsolver_run run(solver_type, dataset_of(points, labels));
    run.control.stop_eps = 1e-6;
    for (const Tsolved& point : run.solve({1e-30, 1e-200})) {
      EXPECT_NEAR(point.info.train_error, 0.25, 0.01) << solver_type;
      EXPECT_NEAR(run.value(point.solution, run.training[2]), 1 / 7.0, 0.01) << solver_type;
    }
  }
}

// A cached kernel looks up every row that is requested. Besides the two of the first pair, each step requests the
// rows of its pair before both halves of the sweep and those of the next pair once; or else, for the expectile solver,
// the rows of each of its five candidates and of each pair with one of the ten neighbours that it tries, and those of
// the next pair once.
TEST(Solvers, RequestTheRowsOfEveryStepOnce) {
  for (const unsigned solver_type : {SVM_LS_2D, SVM_HINGE_2D, SVM_QUANTILE, SVM_EXPECTILE_2D}) {
    Tsolver_run run(solver_type, data_for(solver_type, 61, 1), data_for(solver_type, 29, 2));
    // Starting from zero coefficients requests no kernel rows, so the count below needs no term
    // for the start.
    run.control.cold_start = SOLVER_INIT_ZERO;
    run.control.training_kernel_control.memory_model_kernel = CACHE;
    const Tsvm_train_val_info info = run.solve({0.001})[0].info;
    const unsigned steps = info.train_iterations, searches = info.tries_2D;
    ASSERT_GT(searches, 0u) << solver_type;
    // For example, 10 steps with 3 searches make 2 + 10 * 12 + 3 * 20 = 182 look-ups for the
    // expectile solver and 2 + 10 * 6 = 62 for the others.
    const unsigned per_step = solver_type == SVM_EXPECTILE_2D ? 2 * 5 + 2 : 2 * 2 + 2;
    const unsigned per_search = solver_type == SVM_EXPECTILE_2D ? 2 * 10 : 0;
    EXPECT_EQ(run.training_cache_look_ups, 2 + steps * per_step + searches * per_search) << solver_type;
  }
}

TEST(HingeSvm, CountsErrorsPerClassAndBoundedCoefficients) {
  Tsolver_run run(SVM_HINGE_2D, data_for(SVM_HINGE_2D, 50, 1));
  // Validation uses the positive training samples alone, so the positive validation error must
  // equal the training error of that class, and the negative one has no samples to come from.
  run.validation = run.training.subset(run.training.create_subset_info_with_label(1.0));
  const Tsolved point = run.solve({0.01})[0];

  double members[2] = {}, errors[2] = {};
  for (unsigned i = 0; i < 50; i++) {
    const bool positive = run.training[i].label > 0;
    members[positive]++;
    // A prediction of exactly 0 counts as positive.
    errors[positive] += (run.value(point.solution, run.training[i]) >= 0) != positive;
  }
  EXPECT_EQ(point.info.neg_train_error, errors[0] / members[0]);
  EXPECT_EQ(point.info.pos_val_error, errors[1] / members[1]);
  EXPECT_EQ(point.info.neg_val_error, point.info.neg_train_error);  // there is no negative validation sample
  // Here C = 1 / (2 * 0.01 * 50) = 1, so a coefficient at its bound is 1 or -1, and the square
  // covers both labels.
  EXPECT_EQ(point.info.bSVs, std::ranges::count_if(point.solution.coefficient, [](double a) { return a * a == 1.0; }));
}

TEST(HingeSvm, AWarmStartCorrectsTheGradientByTheFewerRows) {
  Tsolver_run run(SVM_HINGE_2D, data_for(SVM_HINGE_2D, 60, 1), data_for(SVM_HINGE_2D, 10, 2));
  // C grows from 1 / 1200 at lambda = 10 to about 83000 at 1e-7, so the line leads from a full box
  // to one in which few coefficients can reach the bound.
  const std::vector<Tsolved> line = run.solve({10.0, 5.0, 0.01, 0.005, 1e-6, 1e-7});
  EXPECT_EQ(line[0].info.init_iterations, 60u);
  EXPECT_EQ(line[1].info.val_iterations, 0u);  // the full box is still the optimum, and was only scaled
  for (unsigned l = 1; l < line.size(); l++) {
    // SVs includes the bounded ones, so the free ones are the difference. With 50 bounded and 6
    // free the start costs 7 rows, with 4 bounded and 20 free it costs 4.
    const unsigned bounded = line[l - 1].info.bSVs, free = line[l - 1].info.SVs - bounded;
    EXPECT_EQ(line[l].info.init_iterations, free < bounded ? free + 1 : bounded) << l;
  }
}

// A full box holds every sample, and those of a class of weight 0 with the coefficient 0. Each sample that the
// solution does not keep at the bound of the box changes the validation predictions, these too.
TEST(HingeSvm, AFullBoxStartCountsEverySampleThatLeavesItsBoundAsAChange) {
  constexpr double lambda = 0.1;
  Tsolver_run run(SVM_HINGE_2D, data_for(SVM_HINGE_2D, 40, 1), data_for(SVM_HINGE_2D, 10, 2));
  run.control.cold_start = SOLVER_INIT_FULL;
  run.neg_weight = 0.0;
  const Tsolved point = run.solve({lambda})[0];
  const double C = 1.0 / (2.0 * lambda * 40);
  // Negative samples have weight 0 and stay at 0, so a coefficient at a non-zero bound is exactly
  // C = 1 / (2 * 0.1 * 40) = 0.125. If 15 samples are kept, the other 25 must be counted as
  // changes.
  const auto kept = static_cast<unsigned>(std::ranges::count(point.solution.coefficient, C));
  ASSERT_GT(kept, 0u);
  EXPECT_EQ(point.info.val_iterations, 40 - kept);
}

// With tau = 0 the upper bound is 0, with tau = 1 the lower bound is -0. A shrinking start looks at the side of a
// coefficient first, and takes 0 to the upper one.
TEST(QuantileSvm, AShrinkingStartPutsACoefficientOf0OnTheUpperSide) {
  for (const auto& [neg_weight, pos_weight, init_iterations] : {std::tuple{1.0, 0.0, 1u}, std::tuple{0.0, 1.0, 0u}}) {
    Tsolver_run run(SVM_QUANTILE, data_for(SVM_QUANTILE, 20, 1));
    run.control.warm_start = SOLVER_INIT_SHRINK;
    run.neg_weight = neg_weight, run.pos_weight = pos_weight;
    const std::vector<Tsolved> line = run.solve({0.1, 0.01});
    // The expected counts hold for a warm start from coefficients that are all 0, so a first
    // solution with support vectors would make the next check meaningless.
    ASSERT_EQ(line[0].solution.size(), 0u);  // the extreme quantile needs no coefficient
    EXPECT_EQ(line[1].info.init_iterations, init_iterations) << pos_weight;
  }
}

TEST(KernelRule, SumsTheCentredLabelsAndReportsTheLossOfThatSum) {
  Tsolver_run run(KERNEL_RULE, on_a_line({1, 1, -1}), on_a_line({1, -1}));
  // The squared loss without clipping replaces the default loss of this solver type, so that
  // error_on can recompute the errors from plain predictions.
  run.control.loss_control = {.type = LEAST_SQUARES_LOSS, .clipp_value = no_clipping};
  run.threads = 3;
  for (const Tsolved& point : run.solve({0.1, 0.01})) {
    ASSERT_EQ(point.solution.size(), 3u);
    // The labels 1, 1, -1 have the mean 1 / 3, which becomes the offset; the coefficients are the
    // labels minus that mean, 2 / 3 and -4 / 3. Lambda has no influence, so both points are held
    // to the same numbers.
    EXPECT_DOUBLE_EQ(point.solution.offset, 1.0 / 3);
    EXPECT_DOUBLE_EQ(point.solution.coefficient[0], 2.0 / 3);
    EXPECT_DOUBLE_EQ(point.solution.coefficient[2], -4.0 / 3);

    const auto error_on = [&](const Tdataset& data) {
      double sum = 0.0;
      for (unsigned i = 0; i < data.size(); i++) sum += std::pow(data[i].label - run.value(point.solution, data[i]), 2);
      return sum / data.size();
    };
    EXPECT_NEAR(point.info.train_error, error_on(run.training), 1e-14);
    EXPECT_NEAR(point.info.val_error, error_on(run.validation), 1e-14);
  }
}

TEST(TemplateSvm, SaysThatItIsNotImplementedAndPredictsZero) {
  const Tdisplay_level level(1);
  Tsolver_run run(SVM_TEMPLATE, on_a_line({1, -2}), on_a_line({2}));
  std::vector<Tsolved> line;
  EXPECT_TRUE(contains(output_of([&] { line = run.solve({0.1, 0.01}); }), "\nThe template solver is not implemented."));
  // The counter is 1 for the cold start of the first point and 0 for the warm start of the second.
  EXPECT_EQ(line[0].info.init_iterations, 1u);
  EXPECT_EQ(line[1].info.init_iterations, 0u);
  EXPECT_EQ(line[1].solution.size(), 0u);
  // Predicting 0 for the labels 1 and -2 costs (1 + 4) / 2 = 2.5 in squared loss, and 4 for the
  // validation label 2.
  EXPECT_EQ(line[1].info.train_error, 2.5);
  EXPECT_EQ(line[1].info.val_error, 4.0);
}

}  // namespace nimbar::test
