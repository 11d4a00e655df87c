/*
 * Trains, selects and predicts with whole SVM models on small generated data sets, then checks the
 * predictions, test errors, messages and refusals that come out. A Tmodel built from data and a
 * training control can predict at once; one built from data alone first needs fit, or train
 * followed by select. Each successful predict leaves its predictions and test errors in the model,
 * so the queries after it speak of that last call. Expected values come from evaluating the
 * decision functions one by one, or from a second model trained in another way.
 */
#include "prediction/svm_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/finite.h"
#include "foundation/io/file.h"
#include "support/output.h"
#include "support/scratch_folder.h"
#include "support/svm_runs.h"
#include "support/team.h"

namespace nimbar::test {

namespace {

using SvmManager = Tquiet_test;

// The mean over the sample's cells of the mean over their folds, one kernel value after the other.
double unweighted_mean(const Tmodel& model, const Tdataset& training_set, const Tsample& sample) {
  const Tsvm_decision_function_manager& functions = model.get_decision_function_manager();
  // A partition may assign a sample to more than one cell, so the result is averaged over all
  // cells that this lookup returns for task 0.
  const std::vector<unsigned> cells = model.get_working_set_manager().cells_of_sample(&sample, 0);
  double sum = 0.0;
  for (const unsigned cell : cells)
    for (unsigned fold = 0; fold < functions.number_of_folds(); fold++)
      sum += functions.get_decision_function(0, cell, fold).evaluate(&sample, training_set);
  // The divisions run from left to right, so both are done in floating point although the two
  // counts are integers.
  return sum / functions.number_of_folds() / cells.size();
}

Ttrain_control multi_class(unsigned type) {
  Ttrain_control control = search_with(SVM_HINGE_2D);
  control.working_set_control.working_set_selection = type;
  return control;
}

}  // namespace

TEST_F(SvmManager, PredictsWhatItsDecisionFunctionsEvaluateTo) {
  const Tdataset training_set = wave(240, 1), test_set = wave(40, 2);
  Ttest_control unweighted = regression_test();
  // With weights on, the folds would not count equally and the plain mean in unweighted_mean would
  // be the wrong reference.
  unweighted.vote_control.weighted = false;

  for (unsigned method = NO_PARTITION; method < PARTITION_TYPES_MAX; method++) {
    SCOPED_TRACE(method);
    Ttrain_control control = partitioned(search_with(SVM_LS_2D), method, 90);
    control.working_set_control.number_of_cells = 2;
    Tmodel model(training_set, control);

    std::vector<double> expected;
    double squared_errors = 0.0;
    for (unsigned i = 0; i < test_set.size(); i++) {
      expected.push_back(unweighted_mean(model, training_set, test_set[i]));
      squared_errors += std::pow(expected.back() - test_set[i].label, 2);
    }
    EXPECT_TRUE(agree(model.predict(test_set, unweighted), expected));
    // The test error of a regression is the mean squared error, which predict has left in the
    // model one line earlier.
    EXPECT_NEAR(model.test_error(), squared_errors / test_set.size(), 1e-12);
    // A constant prediction could do no better than about that variance, so this bound shows that
    // every partition method leaves a model that has learned something.
    EXPECT_LT(model.test_error(), 0.01);  // the labels have a variance of 0.08
  }
}

TEST_F(SvmManager, ClassifiesByTheMajorityOfFoldsAndThenOfPairs) {
  const Tdataset training_set = stripes(150, 3, 1), test_set = stripes(60, 3, 2);
  Tmodel model(training_set, multi_class(MULTI_CLASS_ALL_VS_ALL));
  Ttest_control unweighted = classification_test();
  unweighted.vote_control.weighted = false;
  model.predict(test_set, unweighted);

  // Task t separates the two labels of row t. Column 1 holds the label for a nonnegative decision
  // value, column 0 the one for a negative value.
  constexpr unsigned pairs[3][2] = {{1, 2}, {1, 3}, {2, 3}};
  for (unsigned i = 0; i < test_set.size(); i++) {
    // Entry 0 is for the final label and entries 1 to 3 are for the winners of the pairs. The wins
    // are indexed by the label itself, so wins[0] stays zero.
    std::vector<double> expected(4);
    std::vector<unsigned> wins(4);
    for (unsigned task = 0; task < 3; task++) {
      unsigned positive = 0;
      for (unsigned fold = 0; fold < 3; fold++) {
        const auto& function = model.get_decision_function_manager().get_decision_function(task, 0, fold);
        positive += function.evaluate(&test_set[i], training_set) >= 0.0;
      }
      // Two of the three folds decide a pair. In task 1, two nonnegative values give pairs[1][1],
      // which is label 3; one alone gives label 1.
      expected[task + 1] = pairs[task][positive >= 2];
      wins[pairs[task][positive >= 2]]++;
    }
    // max_element returns the first maximum, so ties go to the smallest label: if each label wins
    // one pair, the prediction is 1. Three wins are handed out per sample, hence label 0 is never
    // chosen.
    expected[0] = std::ranges::max_element(wins) - wins.begin();
    EXPECT_EQ(model.get_predictions_for_test_sample(i), expected);
    // The same table read by column: index 2 is the second pair, labels 1 and 3, because index 0
    // is the final label.
    EXPECT_EQ(model.get_predictions_for_task(2)[i], expected[2]);
  }
  EXPECT_LT(model.test_error(), 0.15);
}

TEST_F(SvmManager, PredictionsDependNeitherOnTheTeamNorOnChunks) {
  Tmodel model(stripes(150, 3, 1), scaled(partitioned(multi_class(MULTI_CLASS_ONE_VS_ALL), VORONOI_BY_SIZE, 60)));
  // Predicts once with the default control as reference, then again with the given one while
  // capturing the output. The predictions must be equal bit for bit; the error gets a tolerance,
  // since summing it in another order may round differently.
  const auto expect_same_run = [&](const Tdataset& test_set, const Ttest_control& control) {
    const std::vector<double> expected = model.predict(test_set);
    const double error = model.test_error();
    const Tdisplay_level progress(1);
    const std::string output = output_of([&] { EXPECT_EQ(model.predict(test_set, control), expected); });
    EXPECT_NEAR(model.test_error(), error, 1e-12);
    return output;
  };

  Ttest_control control = regression_test();
  control.parallel_control = up_to(3);
  EXPECT_FALSE(contains(expect_same_run(stripes(50, 3, 2), control), "chunk"));

  // A limit of zero still has to make progress, with one sample per chunk: seven samples give
  // seven chunks.
  control.max_test_chunk_memory_in_MB = 0;
  const std::string output = expect_same_run(stripes(7, 3, 2), control);
  EXPECT_TRUE(output.ends_with("test chunk 7/7 of size 1.\n")) << output;

  control.max_test_chunk_memory_in_MB = 1;
  // The integer division estimates how many samples fit into one megabyte. If
  // decision_functions_size() were 9, this would be 1048576 / 96 = 10922; that many samples are
  // expected in two chunks, the first with 10922 / 2 + 1 = 5462.
  const unsigned longest = (1 << 20) / (8 * (model.decision_functions_size() + 3));
  EXPECT_TRUE(contains(expect_same_run(stripes(longest, 3, 2), control),
                       "chunk 1/2 of size " + std::to_string(longest / 2 + 1)));
}

TEST_F(SvmManager, JudgesTheLabelsOfTheWholeTestSetAndNotThoseOfAChunk) {
  const Tdataset data = random_dataset(30, 2, 1, [](const Tpoint& x) { return x[0] < 0.5 ? -1.0 : 1.0; });
  Tmodel model(data, search_with(SVM_HINGE_2D));
  Ttest_control control = classification_test();
  // Every chunk now holds a single sample and thus a single label, so a check made per chunk could
  // not see how many classes the test set has.
  control.max_test_chunk_memory_in_MB = 0;
  const Tdataset three_classes = dataset_of({{0, 0}, {1, 0}, {1, 1}}, {-1, 1, 2});
  EXPECT_TRUE(contains(error_of([&] { model.predict(three_classes, control); }), "of multi-class type"));
  control.vote_control.scenario = VOTE_NPL;
  // Each chunk lacks one of the two classes, yet the call must succeed because the labels are
  // judged over the whole set.
  EXPECT_EQ(error_of([&] { model.predict(data, control); }), no_error);
}

TEST_F(SvmManager, TrainsALargeCellInATeamAsAlone) {
  const Tdataset training_set = wave(510, 1), test_set = wave(20, 2);
  Ttrain_control control = search_with(SVM_LS_2D);
  control.grid_control.gamma_steps = control.grid_control.lambda_steps = 2;
  // Without stored solutions the selection has to train again, so the team is compared with the
  // single thread in that step too.
  control.store_solutions_internally = false;
  Tmodel alone(training_set, control);
  control.parallel_control = up_to(3);
  // The tolerance is wider than the default of agree, because the two runs need not reach
  // identical solutions.
  EXPECT_TRUE(agree(Tmodel(training_set, control).predict(test_set), alone.predict(test_set), 1e-2));
}

TEST_F(SvmManager, TrainedAgainPredictsLikeAFreshObject) {
  const Tdataset training_set = wave(60, 1), test_set = wave(20, 2);
  const Ttrain_control plain = search_with(SVM_LS_2D);
  Tmodel model(training_set);
  // The order covers scaling repeated, dropped and taken up again. A scaling left over from the
  // previous run would make the exact comparison with a fresh model fail.
  for (const Ttrain_control& control : {scaled(plain), scaled(plain), plain, scaled(plain)}) {
    model.fit(control);
    EXPECT_EQ(model.predict(test_set), Tmodel(training_set, control).predict(test_set));
    EXPECT_LT(model.test_error(), 0.02);
  }
}

TEST_F(SvmManager, RetrainsTheSolutionsThatItWouldHaveStored) {
  const Tdataset training_set = wave(60, 1), test_set = wave(20, 2);
  Ttrain_control forgetful = search_with(SVM_LS_2D);
  forgetful.store_solutions_internally = false;
  EXPECT_TRUE(agree(Tmodel(training_set, forgetful).predict(test_set),
                    Tmodel(training_set, search_with(SVM_LS_2D)).predict(test_set)));
}

TEST_F(SvmManager, AppendsOneSlotPerSelectionWithTestsInBetween) {
  // The label is the fractional part of a strongly magnified coordinate, so it has practically no
  // relation to the position that a kernel could learn. The best estimate of a quantile is then
  // nearly constant.
  const Tdataset noise = random_dataset(150, 1, 1, [](const Tpoint& x) { return std::fmod(1e5 * x[0], 1.0); });
  Ttrain_control control = search_with(SVM_QUANTILE);
  control.grid_control.weight_list = {0.1, 0.5, 0.9};
  control.grid_control.weight_steps = 3;

  for (const unsigned method : {SELECT_ON_EACH_FOLD, SELECT_ON_ENTIRE_TRAIN_SET}) {
    Tmodel model(noise);
    control.store_solutions_internally = method == SELECT_ON_ENTIRE_TRAIN_SET;  // none is of use either way
    model.train(control);
    Tselect_control selection = in_memory(method);
    for (selection.weight_number = 1; selection.weight_number <= 3; selection.weight_number++) {
      // The second selection declines the stored solutions and the others accept them, yet each
      // must add its slot after the existing ones.
      selection.use_stored_solution = selection.weight_number != 2;
      model.select(selection);
      // The result holds one value per slot and sample: 150 after the first selection, 300 after
      // the second, 450 after the third.
      EXPECT_EQ(model.predict(noise).size(), selection.weight_number * noise.size());
    }
    for (unsigned slot = 0; slot < 3; slot++) {
      const std::vector<double> quantiles = model.get_predictions_for_task(slot);
      double below = 0.0;
      for (unsigned i = 0; i < noise.size(); i++) below += noise[i].label < quantiles[i];
      // The share of labels below a quantile estimate should be close to its weight. For weight
      // 0.5, between 57 and 93 of the 150 labels may lie below.
      EXPECT_NEAR(below / noise.size(), control.grid_control.weight_list[slot], 0.12) << method;
    }

    // The loop has left the number at 4, one past the last weight. Without appending, this
    // selection replaces the three slots by one.
    selection.weight_number = 1;
    selection.append_decision_functions = false;
    model.select(selection);
    EXPECT_EQ(model.number_of_all_tasks(), 1U);
  }
}

TEST_F(SvmManager, ASelectionThatDeclinesStoredSolutionsStartsAfresh) {
  Tmodel model(wave(30, 1), search_with(SVM_LS_2D));
  Tselect_control selection = in_memory();
  selection.use_stored_solution = false;
  model.select(selection);
  // The constructor has already selected once, so a count of 2 would mean that the new functions
  // had been added to the old ones.
  EXPECT_EQ(model.number_of_all_tasks(), 1U);
}

TEST_F(SvmManager, ARepeatedSelectionKeepsTheLabelsOfOneVersusAll) {
  const Tdataset test_set = stripes(30, 3, 2);
  Tmodel model(stripes(90, 3, 1), multi_class(MULTI_CLASS_ONE_VS_ALL));
  model.predict(test_set);
  const std::vector<double> labels = model.get_predictions_for_task(0);

  model.select();
  model.predict(test_set);
  // The final label takes one place and each of the two selections adds three tasks: 1 + 3 + 3 =
  // 7.
  EXPECT_EQ(model.test_info.number_of_all_tasks, 7U);
  EXPECT_EQ(model.get_predictions_for_task(0), labels);
  // Tasks 1 to 3 come from the first selection and 4 to 6 from the second, so 2 and 5 are the same
  // one-versus-all task.
  EXPECT_EQ(model.test_error(5), model.test_error(2));
}

TEST_F(SvmManager, SurvivesEmptyTinyAndOneClassCells) {
  for (const unsigned solver : {SVM_HINGE_2D, SVM_LS_2D, SVM_QUANTILE, SVM_EXPECTILE_2D})
    for (const unsigned size : {1, 2, 7, 15})
      for (const unsigned partition : {NO_PARTITION, RANDOM_CHUNK_BY_NUMBER, VORONOI_BY_RADIUS})
        for (const unsigned method : {SELECT_ON_EACH_FOLD, SELECT_ON_ENTIRE_TRAIN_SET}) {
          SCOPED_TRACE(testing::Message() << solver << ' ' << size << ' ' << partition << ' ' << method);
          Ttrain_control control = scaled(partitioned(search_with(solver), partition, 0));
          control.working_set_control.radius = 0.3;
          // The smallest sizes leave folds without samples or with a single class, and
          // partitioning thins them out further.
          const Tdataset data = stripes(size, 3, 1);
          Tmodel model(data);
          model.train(control);
          model.select(in_memory(method));
          EXPECT_TRUE(all_finite(model.predict(stripes(10, 3, 2))));
          EXPECT_TRUE(all_finite(model.predict(data)));
          EXPECT_GE(model.test_error(), 0.0);
        }
}

TEST_F(SvmManager, RefusesCallsThatHaveNothingToWorkOn) {
  const Tdataset data = wave(30, 1);
  Tmodel model(data);
  const auto select = [&] { model.select(); };
  EXPECT_TRUE(contains(error_of(select), "without a completed training run"));
  EXPECT_TRUE(contains(error_of([&] { model.predict(data); }), "empty decision function manager"));
  // An explicit empty control is refused for a different reason than a call without arguments,
  // which complains about the missing training run.
  EXPECT_TRUE(contains(error_of([&] { model.select({}); }), "requires either filename information or stored logs"));
  EXPECT_TRUE(contains(error_of([&] { model.select({.use_stored_solution = true}); }), "without using stored logs"));
  EXPECT_TRUE(contains(error_of([&] { model.select({.aux_filename = "a.aux"}); }), "Missing log_train filename"));

  model.fit(search_with(SVM_LS_2D));
  // Fitting alone computes no predictions, so the query is refused until predict has run.
  EXPECT_TRUE(contains(error_of([&] { model.get_predictions_for_task(0); }), "no predictions have been computed"));

  // One of the cells fails, after the others have been trained: the model trained before stays.
  const Tdataset four = dataset_of({{0}, {1}, {2}, {3}}, {0, 0, 0, 5});
  Tmodel half_trained(four);
  Ttrain_control control = partitioned(search_with(SVM_LS_2D), RANDOM_CHUNK_BY_NUMBER, 0);
  half_trained.fit(control);
  const std::vector<double> before = half_trained.predict(four);
  // The label 5 exceeds this bound, so the cell that contains it cannot be trained, while cells
  // with only zero labels can.
  control.solver_control.clipp_value = 1.0;
  EXPECT_EQ(error_of([&] { half_trained.train(control); }), "Clipping 1.0000 is too small for maximal label 5.0000.");
  EXPECT_EQ(half_trained.predict(four), before);
  // Selecting again from memory shows that the logs of the earlier training have survived as well,
  // not just its decision functions.
  Tselect_control again = in_memory();
  again.append_decision_functions = false;
  half_trained.select(again);
  EXPECT_EQ(half_trained.predict(four), before);
}

TEST_F(SvmManager, RefusesAHierarchyThatItsRecordsCouldNotName) {
  const Tscratch_folder folder;
  Tmodel model(wave(30, 1));
  Ttrain_control control = search_with(SVM_LS_2D);
  control.aux_filename = folder.path("run.aux");
  control.log_train_filename = folder.path("run.log");
  const std::pair<const char*, const char*> cases[] = {{"nodes\".info", "holds a double quotation mark."},
                                                       {"nodes\n.info", "holds a line end."},
                                                       {"", "needs the name of its information file."}};
  for (const auto& [filename, message] : cases)
    for (const unsigned type : {HIERARCHICAL_GAUSS, EXPERIMENTAL_HIERARCHICAL_GAUSS}) {
      for (Tkernel_control* kernel :
           {&control.solver_control.training_kernel_control, &control.solver_control.validation_kernel_control}) {
        kernel->kernel_type = type;
        kernel->hierarchical_kernel_info_read_filename = filename;
      }
      EXPECT_TRUE(contains(error_of([&] { model.train(control); }), message));
      // The refusal must come before anything is written. A file left behind by one case would
      // also fail the check in the cases after it.
      EXPECT_FALSE(file_exists(control.aux_filename));
    }
}

TEST_F(SvmManager, RefusesDataThatDoNotFit) {
  Tmodel not_finite(dataset_of({{0, 1}, {1, NAN}}));
  // Samples are counted from zero: the second row, which holds the NaN, is sample 1.
  EXPECT_TRUE(contains(error_of([&] { not_finite.train(search_with(SVM_LS_2D)); }), "Training sample 1 "));

  Tmodel model(wave(30, 1), search_with(SVM_LS_2D));
  EXPECT_TRUE(contains(error_of([&] { model.predict(dataset_of({{1, 2, 3}})); }), "has dimension 3"));
  EXPECT_TRUE(contains(error_of([&] { model.predict(dataset_of({{1, 2}, {NAN, 2}})); }), "Test sample 1 "));
  // The label itself is finite, but its squared error of about 1e400 exceeds the largest double,
  // near 1.8e308.
  EXPECT_TRUE(contains(error_of([&] { model.predict(dataset_of({{1, 2}}, {1e200})); }), "test errors overflow"));
  EXPECT_EQ(error_of([&] { model.predict(wave(3, 2), classification_test()); }),
            "Non-classification data requires vote_scenario = 1.");
}

TEST_F(SvmManager, HasErrorsOnlyForLabelledSamples) {
  Tmodel model(wave(30, 1), scaled(search_with(SVM_LS_2D)));
  const double point[] = {11.0, -1.0};
  EXPECT_EQ(model.predict(Tdataset(point, 1, 2, nullptr)).size(), 1U);
  // Without labels there is nothing to compare with, so the errors stay empty although a
  // prediction exists.
  EXPECT_TRUE(model.test_info.test_errors.empty());
  // Index 1 is the first one out of range after predicting a single sample.
  EXPECT_TRUE(contains(error_of([&] { model.get_predictions_for_test_sample(1); }), "only 1 predictions"));

  EXPECT_TRUE(model.predict(Tdataset()).empty());
  EXPECT_TRUE(model.test_info.test_errors.empty());
  // The number of tasks comes from the model and not from the test set, so it is 1 even when no
  // sample was predicted.
  EXPECT_EQ(model.test_info.number_of_all_tasks, 1U);
}

TEST_F(SvmManager, WarnsOfSelectionsOnTheEdgeOfTheGrid) {
  Ttrain_control control = search_with(SVM_LS_2D);
  // Each of the three folds can only pick the single gamma, which is the first and the last of its
  // grid and so counts at both boundaries. As the output must end with this warning, none may
  // follow for the single lambda.
  control.grid_control.gamma_steps = control.grid_control.lambda_steps = 1;
  Tmodel model(wave(30, 1));
  model.train(control);
  const Tdisplay_level progress(1);
  EXPECT_TRUE(output_of([&] { model.select(); })
                  .ends_with("\n\nWarning: The best gamma was 3 times at the lower boundary and 3 times at the\n"
                             "upper boundary of your gamma grid. 3 times a gamma value was selected."));
}

// One gamma is the edge on both sides, and of two weights or lambdas each is on an edge: every selection warns of every
// axis, first in each cell of a task and then for all of them.
TEST_F(SvmManager, WarnsOfTheAxesInTheOrderOfTheGrid) {
  Ttrain_control control = partitioned(search_with(SVM_HINGE_2D), RANDOM_CHUNK_BY_NUMBER, 0);
  control.working_set_control.number_of_cells = 2;
  control.grid_control.gamma_steps = 1;
  control.grid_control.weight_list = {0.3, 0.7};
  control.grid_control.lambda_steps = 2;
  Tmodel model(stripes(120, 2, 1));
  model.train(control);
  Tselect_control selection = in_memory();
  selection.npl = true;  // weighs the pairs of weights against each other

  const Tdisplay_level cells(2);
  const std::string output = output_of([&] { model.select(selection); });
  // The back references require the same axis name throughout a warning. Group 4 is the optional
  // closing sentence, which marks the summary over all cells, and group 5 is the count in it.
  const std::regex warning(
      "Warning: The best (\\w+) was (\\d+) times at the lower boundary and (\\d+) times at the\n"
      "upper boundary of your \\1 grid\\.( (\\d+) times a \\1 value was selected\\.)?");
  std::vector<std::string> axes;
  for (auto match = std::sregex_iterator(output.begin(), output.end(), warning); match != std::sregex_iterator();
       ++match) {
    const std::smatch& m = *match;
    const bool summary = m[4].matched;
    // Three folds select once in each of two cells, which makes 3 per cell and 6 in total.
    const unsigned selections = summary ? 6 : 3;  // of both cells, or of the folds of one
    const unsigned lower = std::stoul(m[2]), upper = std::stoul(m[3]);
    if (m[1] == "gamma")
      EXPECT_EQ(std::tuple(lower, upper), std::tuple(selections, selections));
    else
      EXPECT_EQ(lower + upper, selections) << m[0];
    if (summary) {
      EXPECT_EQ(std::stoul(m[5]), selections);
    }
    axes.push_back(m[1]);
  }
  // Nine warnings in three rounds: the first cell, the second cell and the summary.
  EXPECT_EQ(axes, (std::vector<std::string>{"gamma", "weight", "lambda", "gamma", "weight", "lambda", "gamma", "weight",
                                            "lambda"}));
}

}  // namespace nimbar::test
