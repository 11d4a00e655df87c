/*
 * Checks how decision functions addressed by task, cell and fold are stored, written, read back,
 * turned into predictions and scored. The tests fill a manager with functions whose values on a
 * line of samples are known, predict, and compare votes or errors with numbers worked out by hand.
 * The manager keeps its predictions sample by sample; where tasks are combined into a joint
 * result, that result precedes the values of the tasks. Errors are computed from these stored
 * predictions, so test_errors has to follow predict.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>
#include <vector>

#include "prediction/hand_made_models.h"
#include "support/output.h"
#include "support/records.h"

namespace nimbar::test {
namespace {

using Tmanager = Tsvm_decision_function_manager;

const Tworking_set_control regression{.classification = false};
const Tworking_set_control AvA{.working_set_selection = MULTI_CLASS_ALL_VS_ALL};
const Tworking_set_control OvA{.working_set_selection = MULTI_CLASS_ONE_VS_ALL};

Tworking_set_control bootstrap(unsigned tasks, bool classification) {
  return {.classification = classification,
          .bootstrap_size = 50,
          .number_of_tasks = tasks,
          .working_set_selection = BOOT_STRAP,
          .random_seed = 1};
}

// Sets the labels -1 and 1 together with the vote that settles a tie. The function is taken by
// value, so a variable passed in keeps its own settings.
Tsvm_decision_function with_default_vote(double default_vote, Tsvm_decision_function function) {
  function.set_labels({{-1, 1}, default_vote});
  return function;
}

// Reduces each record of compute_errors to its overall error and keeps the order: for combined
// tasks the error of the joint result comes first, then one error per task.
Tvalues test_errors(const Tmanager& manager, const Tloss_control& loss = {}, bool weights_from_training = true) {
  Tvalues errors;
  for (const Tsvm_train_val_info& record : manager.compute_errors(loss, weights_from_training))
    errors.push_back(record.val_error);
  return errors;
}

TEST(DecisionFunctionStore, RefusesPlacesAndSupportVectorsThatDoNotExist) {
  // One task, two cells and three folds give 1 * 2 * 3 = 6 places. Indices start at 0, so task 1,
  // cell 2 and fold 3 are the first ones out of range.
  Tmanager manager = manager_for(chunks(2), line_with({-1, 1}), 3);
  EXPECT_EQ(manager.size(), 6);
  EXPECT_TRUE(contains(error_of([&] { manager.get_decision_function(1, 0, 0); }),
                       "task 1 in a decision_function_manager that only has 1 tasks"));
  EXPECT_TRUE(contains(error_of([&] { manager.get_decision_function(0, 2, 0); }), "cell 2 in task 0"));
  EXPECT_TRUE(contains(error_of([&] { manager.get_decision_function(0, 1, 3); }), "fold 3"));
  EXPECT_TRUE(contains(error_of([&] { manager.replace_decision_function(0, 1, 3, {}); }), "only has 3 folds"));
  // Values at three points need the samples 0, 1 and 2, but the data ends at sample 1.
  EXPECT_TRUE(contains(error_of([&] {
                         manager.replace_decision_function(0, 0, 0, function_with({1, 1, 1}));
                       }),
                       "sample 2 in a dataset containing only 2"));

  manager.clear();
  EXPECT_EQ(manager.number_of_all_tasks(), 0);
  EXPECT_TRUE(contains(error_of([&] { manager.replace_decision_function(0, 0, 0, {}); }),
                       "an empty decision function manager"));
  // The null file is harmless as long as the emptiness of the manager is noticed before anything
  // is written.
  EXPECT_TRUE(contains(error_of([&] { manager.write_to_file(nullptr); }), "write empty"));
  EXPECT_TRUE(contains(error_of([&] { predict(manager, line_with({1})); }), "with an empty decision function manager"));
}

TEST(DecisionFunctionStore, AppendsTasksOrStaysAsItWas) {
  const Tdataset data = line_with({0.5, 1.5});
  Tmanager manager;
  manager.push_back(manager_of(regression, data, 1, {function_with({1, 2})}));
  EXPECT_EQ(predict(manager, data, regression_vote), (Tvalues{1, 2}));
  // Appending drops the predictions of the run above, which lack the new task, so the next line
  // finds 0 samples.
  manager.push_back(manager_of(regression, data, 1, {function_with({3, 4})}));
  EXPECT_TRUE(contains(error_of([&] { manager.get_predictions_for_test_sample(0); }), "only contains 0 samples"));

  // Each manager refused below breaks one condition: it is empty, has 2 folds instead of 1, has
  // one sample instead of two, or holds bootstrap tasks. A refusal must leave the two stored tasks
  // as they were.
  EXPECT_TRUE(contains(error_of([&] { manager.push_back(Tmanager()); }), "push empty"));
  EXPECT_TRUE(contains(error_of([&] { manager.push_back(manager_for(regression, data, 2)); }), "with 2 folds"));
  EXPECT_TRUE(contains(error_of([&] { manager.push_back(manager_for(regression, line_with({0.5}), 1)); }),
                       "different data sets"));
  const Tworking_set_control draws{.classification = false, .number_of_tasks = 2, .working_set_selection = BOOT_STRAP};
  EXPECT_TRUE(contains(error_of([&] { manager.push_back(manager_for(draws, data, 1)); }), "another type of tasks"));
  // Two tasks without a joint result give two values per sample: 1 and 3 for sample 0, then 2 and
  // 4 for sample 1.
  EXPECT_EQ(predict(manager, data, regression_vote), (Tvalues{1, 3, 2, 4}));
  EXPECT_EQ(manager.get_predictions_for_test_sample(1), (Tvalues{2, 4}));
}

TEST(DecisionFunctionStore, RecordHoldsFoldsDivisionAndFunctionsInOrder) {
  const Tdataset data = line_with({-1, 1});
  // The functions differ in their number of support vectors, and one has none, so a function that
  // lands in the wrong place changes the record.
  const std::vector functions{function_with({1}), function_with({2, 3}), function_with({}), function_with({4})};
  const Tmanager manager = manager_of(chunks(2), data, 2, functions);
  // The number of folds leads the record, followed by the division into cells and then the
  // functions in the order in which manager_of placed them.
  std::string record = "2 " + record_of(manager.get_working_set_manager());
  for (const Tsvm_decision_function& function : functions) record += record_of(function);
  EXPECT_EQ(record_of(manager), record);

  Tmanager restored;
  const auto read = [&](FILE* fp) { restored.read_from_file(fp, data); };
  read_text(record, read);
  EXPECT_EQ(record_of(restored), record);

  // The record ends with the support vector at sample 0 with coefficient 4. It is first cut off
  // and then replaced by one at sample 2, which a dataset of two samples does not have.
  const std::size_t last_SV = record.rfind("0:4.");
  EXPECT_TRUE(is_corrupted(record.substr(0, last_SV), read));
  EXPECT_TRUE(is_corrupted(record.substr(0, last_SV) + "2:4.000000000000000  \n", read));
  // Zero folds are refused, and so is the count 999999992 that arises when the digits put in front
  // run into the leading 2.
  EXPECT_TRUE(is_corrupted(std::string(record).replace(0, 1, 1, '0'), read));
  EXPECT_TRUE(is_corrupted("99999999" + record, read));
  // Reading is all or nothing: the failed attempts leave the earlier content in place.
  EXPECT_EQ(record_of(restored), record);
}

// Earlier versions wrote 15 decimals, 0 for magnitudes below 1e-14, and all the digits of the tiny values of a solution
// for tiny labels. A block of theirs reads as the doubles that its digits name, and so predicts as it did then, with
// folds weighed by their errors, and is written again alike.
TEST(DecisionFunctionStore, BlockOfAnEarlierVersionPredictsAsTheDoublesThatItsDigitsName) {
  const Tdataset data = line_with({0.25, 0.5, 1.0});
  const std::string entries =
      "0 0.707106781186548  \"\" 0.333333333333333  0.285714285714286  0.400000000000000  "
      "0.250000000000000  1.000000000000000  0.250000000000000  "
      "0.123456789012346  0.000000000000000  1.000000000000000  1.000000000000000  3 \n"
      "0:0.035355339059327  1:-0.577350269189626  2:0.000000000000000  \n"
      "0 1.414213562373095  \"\" 0.142857142857143  0.000000000000000  0.000000000000000  "
      "0.250000000000000  1.000000000000000  0.250000000000000  "
      "3.3333333333333337e-10  0.000000000000000  1.000000000000000  1.000000000000000  2 \n"
      "1:3.3333333333333333e-21  2:-6.666666666666667e-10  \n";
  const auto digits = [](const char* text) { return std::strtod(text, nullptr); };
  Tsvm_decision_function first =
      function_with({digits("0.035355339059327"), digits("-0.577350269189626"), 0.0}, digits("0.333333333333333"));
  first.gamma = digits("0.707106781186548");
  std::tie(first.neg_error, first.pos_error) = std::tuple(digits("0.285714285714286"), 0.4);
  first.offset = digits("0.123456789012346");
  Tsvm_decision_function second;
  // These coefficients are calculated instead of read from digits. 1e-20 / 3.0 must come out as
  // 3.3333333333333333e-21 and not as 0, although it is far below 1e-14.
  second.resize(2);
  std::tie(second.sample_number, second.coefficient) =
      std::tuple(std::vector{1u, 2u}, Tvalues{1e-20 / 3.0, -2e-9 / 3.0});
  std::tie(second.gamma, second.offset) = std::tuple(digits("1.414213562373095"), 1e-9 / 3.0);
  std::tie(second.error, second.neg_error, second.pos_error) = std::tuple(digits("0.142857142857143"), 0.0, 0.0);
  for (Tsvm_decision_function* function : {&first, &second}) function->set_labels({{0.25, 1.0}, 0.25});
  Tmanager as_it_was = manager_of(regression, data, 2, {first, second});

  const std::string block = "2 " + record_of(as_it_was.get_working_set_manager()) + entries;
  Tmanager restored;
  read_text(block, [&](FILE* fp) { restored.read_from_file(fp, data); });
  // The gammas of about 0.7 and 1.4 are far above the 0.01 of function_with, so one prediction can
  // mix several coefficients.
  const Tdataset points = dataset_of({{0.3}, {1.2}, {1.9}, {2.6}});
  const Tvote_control weighted{.weighted = true, .scenario = VOTE_REGRESSION};
  EXPECT_EQ(predict(restored, points, weighted), predict(as_it_was, points, weighted));
  EXPECT_EQ(record_of(restored), block);
  EXPECT_EQ(record_of(as_it_was), block);
}

TEST(Vote, RegressionAveragesFoldsAndThenTheCellsThatHaveSamples) {
  const Tdataset data = line_with({0.5, 0.5});
  const Tsvm_decision_function of_empty_cell = function_with({100});
  // Three cells for two samples leave one cell empty, and its 100 must not count. At sample 0 the
  // first cell gives (0.5 + 1.5) / 2 = 1 and the second gives 3, since its other fold is
  // untrained, so the mean is 2. At sample 1 no function has a support vector, hence 0.
  Tmanager manager =
      manager_of(chunks(3, false), data, 2,
                 {function_with({0.5}), function_with({1.5}), {}, function_with({3}), of_empty_cell, of_empty_cell});
  EXPECT_EQ(predict(manager, data, regression_vote), (Tvalues{2, 0}));
}

TEST(Vote, FoldsVoteWithTheirSignsAndTheirCellBreaksTheirTie) {
  const Tdataset data = line_with({3, 7, 7});
  for (const int default_vote : {-1, 1}) {
    // At sample 0 both values are 0, which counts as a vote for the upper label 7. At sample 1
    // both are negative, which gives 3. At sample 2 the signs of 9 and -0.1 cancel whatever their
    // sizes, and the default vote decides.
    Tmanager manager = manager_of(
        {}, data, 2, {with_default_vote(default_vote, function_with({0.0, -0.1, 9})), function_with({0.0, -5, -0.1})});
    EXPECT_EQ(predict(manager, data), (Tvalues{7, 3, default_vote < 0 ? 3.0 : 7.0}));
  }
}

TEST(Vote, TiedCellsFollowTheFirstIfItAgreesWithItsDefaultVote) {
  const Tdisplay_level level(1);
  for (const double most_frequent : {3, 7}) {
    const Tdataset data = line_with({most_frequent, most_frequent, 3, 7});
    for (const int default_vote : {-1, 1}) {
      // The two cells disagree at samples 0 and 1. With default vote 1, the first cell's 1 at
      // sample 0 agrees and gives 7, while its -1 at sample 1 does not, so the most frequent label
      // is taken there. With default vote -1 the roles are swapped.
      Tmanager manager =
          manager_of(chunks(2), data, 1,
                     {with_default_vote(default_vote, function_with({1, -1, -1, 1})), function_with({-1, 1, -1, 1})});
      const Tvalues expected = default_vote > 0 ? Tvalues{7, most_frequent, 3, 7} : Tvalues{most_frequent, 3, 3, 7};
      EXPECT_EQ(predict(manager, line_with({7, 3, 3, 7})), expected);
      // The tied samples have the true labels 7 and 3. Equal predictions for them get exactly one
      // right; in the other cases of this loop they are 7 and 3, so both are right.
      const char* rate = expected[0] == expected[1] ? "0.5000" : "0.0000";
      EXPECT_EQ(output_of([&] { test_errors(manager); }),
                formatted("There are 2 ties (50.00%%) for task 0. The error rate on the ties is %s.", rate));
    }
  }
}

TEST(Vote, WithoutAnyTrainedFunctionGivesTheDefault) {
  const Tdataset data = line_with({3, 7, 7});
  Tmanager manager = manager_for({}, data, 2);
  // The label 7 occurs twice and 3 once, so classification falls back to 7, while regression falls
  // back to 0.
  EXPECT_EQ(predict(manager, data), (Tvalues{7, 7, 7}));
  EXPECT_EQ(predict(manager, data, regression_vote), (Tvalues{0, 0, 0}));
}

TEST(Vote, LeavesOutvotedFunctionsIntactAndFollowsTheSettingsOfEachRun) {
  Tvalues labels(600, 1.0);
  labels[0] = -1;
  // Two folds with error 0.5 say -1 and one with error 0 says 1. In a cell of 600 samples the
  // better fold outweighs both, whereas without weights it loses 2 to 1. The second run must not
  // inherit the weights of the first, nor may either run change the stored functions.
  Tmanager manager = manager_of({}, line_with(labels), 3,
                                {function_with({-1}, 0.5), function_with({-1}, 0.5), function_with({1}, 0.0)});
  const std::string record = record_of(manager);
  EXPECT_EQ(predict(manager, line_with({1})), Tvalues{1});
  EXPECT_EQ(predict(manager, line_with({1}), {.weighted = false}), Tvalues{-1});
  EXPECT_EQ(record_of(manager), record);
}

TEST(Vote, AllVersusAllTakesTheSmallestOfTheMostFrequentLabels) {
  const Tdataset data = line_with({1, 2, 3});
  // The tasks are 1 against 2, 1 against 3, and 2 against 3.
  Tmanager manager =
      manager_of(AvA, data, 1, {function_with({-1, 1, 2}), function_with({1, -1, 2}), function_with({1, 1, -2})});
  // Each row holds the joint label and the labels of the three tasks. Sample 0 gets 1, 3, 3 and so
  // 3; sample 1 gets 2, 1, 3, a three-way tie that goes to the smallest label 1; sample 2 gets 2,
  // 3, 2 and so 2.
  const Tvalues labels{3, 1, 3, 3, 1, 2, 1, 3, 2, 2, 3, 2};
  EXPECT_EQ(predict(manager, data), labels);
  EXPECT_EQ(predict(manager, data, {.scenario = VOTE_NPL}), labels);
  EXPECT_EQ(predict(manager, data, regression_vote), (Tvalues{3, -1, 1, 1, 1, 1, -1, 1, 2, 2, 2, -2}));

  // The label 9 is new, and the functions know nothing of the labels of their cells.
  for (const Tvote_control& vote : {Tvote_control(), regression_vote}) {
    // The joint labels 3, 1, 2 match 3, 2, 9 once, hence 2/3. A task is judged on samples with its
    // own labels, so the 9 enters the joint error alone. The last task sees 3 and 2 but answers 3
    // twice, hence 0.5.
    predict(manager, line_with({3, 2, 9}), vote);
    EXPECT_EQ(test_errors(manager), (Tvalues{2.0 / 3, 0, 0, 0.5}));
  }
}

TEST(Vote, OneVersusAllTakesTheFirstLargestValueAlsoAfterARepeatedSelection) {
  const Tdataset data = line_with({4, 5, 6});
  Tmanager manager = manager_of(OvA, data, 1, {function_with({-1, 1}), function_with({2, 0}), function_with({2, -1})});
  // Sample 0 has the values -1, 2, 2, and the first of the two largest belongs to label 5. Sample
  // 1 has 1, 0, -1 and gets 4.
  EXPECT_EQ(predict(manager, line_with({5, 9})), (Tvalues{5, -1, 2, 2, 4, 1, 0, -1}));
  // Here the unknown label 9 does count in the tasks, as part of the rest: the 1 of the first task
  // is wrong on it, while the 0 of the second is not.
  EXPECT_EQ(test_errors(manager), (Tvalues{0.5, 0.5, 0, 0.5}));

  // The labels 4, 5, 6 now occur in two rounds of tasks. The largest value 3 sits in the sixth
  // task, which must lead back to label 6.
  manager.push_back(manager_of(OvA, data, 1, {function_with({-1}), function_with({-1}), function_with({3})}));
  EXPECT_EQ(predict(manager, line_with({6})).front(), 6);
  EXPECT_EQ(test_errors(manager), (Tvalues{0, 0, 1, 0, 0, 0, 0}));
}

TEST(Vote, BootstrapAveragesValuesAndCountsLabels) {
  const std::vector functions{function_with({-1}), function_with({-2}), function_with({9})};
  Tmanager of_values = manager_of(bootstrap(3, false), line_with({0.5, 1.5}), 1, functions);
  // The joint value is (-1 - 2 + 9) / 3 = 2. Under the default vote just the signs count, so -1
  // wins 2 to 1 despite the 9.
  EXPECT_EQ(predict(of_values, line_with({0}), regression_vote), (Tvalues{2, -1, -2, 9}));
  EXPECT_EQ(predict(of_values, line_with({0})), (Tvalues{-1, -1, -1, 1}));
  Tmanager of_labels = manager_of(bootstrap(3, true), line_with({3, 7}), 1, functions);
  EXPECT_EQ(predict(of_labels, line_with({0})), (Tvalues{3, 3, 3, 7}));
}

TEST(TestErrors, AreSplitByClassAndWeightedAsTheFirstTrainedFunction) {
  const Tdataset data = line_with({-1, -1, -1, -1, 1, 1});
  // Sample 0 is the one wrong among four negatives and sample 4 the one wrong among two positives.
  // With weights 3 and 6 the error is (3 + 6) / 6, and without them 2 / 6. The weights must come
  // from the second fold, as the first is untrained.
  Tsvm_decision_function function = function_with({1, -1, -1, -1, -1, 1});
  function.set_weights(3, 6);
  Tmanager manager = manager_of({}, data, 2, {{}, function});

  predict(manager, data);
  const Tsvm_train_val_info errors = manager.compute_errors({}, true).at(0);
  EXPECT_EQ((Tvalues{errors.val_error, errors.neg_val_error, errors.pos_val_error}), (Tvalues{9.0 / 6, 0.25, 0.5}));
  EXPECT_EQ(test_errors(manager, {}, false), Tvalues{2.0 / 6});
  EXPECT_TRUE(
      contains(error_of([&] { test_errors(manager, {.type = LEAST_SQUARES_LOSS}); }), "does not allow weights"));

  // Under this vote the error is that of the class opposite to npl_class: 1/4 on the negatives,
  // then 1/2 on the positives.
  predict(manager, data, {.scenario = VOTE_NPL, .npl_class = 1});
  EXPECT_EQ(test_errors(manager), Tvalues{0.25});
  predict(manager, data, {.scenario = VOTE_NPL, .npl_class = -1});
  EXPECT_EQ(test_errors(manager), Tvalues{0.5});
}

TEST(TestErrors, CompareBareValuesWithTheLabelsOfTraining) {
  const Tdataset data = line_with({3, 7});
  // The labels 3 and 7 stand for -1 and 1 in training, and bare values are compared with those.
  // The signs are right, and the squared loss is (0.5 * 0.5 + 0) / 2 = 0.125.
  Tmanager relabelled = manager_of({}, data, 1, {function_with({-0.5, 1})});
  EXPECT_EQ(predict(relabelled, data, regression_vote), (Tvalues{-0.5, 1}));
  EXPECT_EQ(test_errors(relabelled), Tvalues{0});
  EXPECT_EQ(test_errors(relabelled, {.type = LEAST_SQUARES_LOSS}), Tvalues{0.125});

  // Regression keeps the labels as they are, so the squared loss is (1 + 0) / 2 = 0.5.
  Tmanager raw = manager_of(regression, data, 1, {function_with({4, 7})});
  predict(raw, data, regression_vote);
  EXPECT_EQ(test_errors(raw), Tvalues{0});
  EXPECT_EQ(test_errors(raw, {.type = LEAST_SQUARES_LOSS}), Tvalues{0.5});
}

TEST(TestErrors, NeedTestLabelsThatFitTheTask) {
  // Test labels may be a subset of the training labels, but a new label, too many labels or
  // fractional ones are refused for classification. An empty test set counts as no predictions at
  // all.
  const struct {
    Tvalues training_labels, test_labels;
    unsigned scenario;
    std::string message;
  } cases[] = {
      {{1, 2}, {}, VOTE_CLASSIFICATION, "without having made predictions"},
      {{1, 2}, {2}, VOTE_CLASSIFICATION, no_error},
      {{1, 1}, {1}, VOTE_CLASSIFICATION, no_error},
      {{1, 2}, {1, 3}, VOTE_CLASSIFICATION, "labels of train and test file do not match"},
      {{1, 2}, {1, 2, 3}, VOTE_CLASSIFICATION, "binary classification for test data that is of multi-class type"},
      {{1, 2}, {1.5}, VOTE_REGRESSION, "binary classification for test data that is not of classification type"},
      {{1, 2, 3}, {1.5}, VOTE_REGRESSION, "multi-class classification for test data that is not of classification"},
      {{-1, 1}, {-1}, VOTE_NPL, no_error},
      {{-1, 1}, {0, 1}, VOTE_NPL, "does not have labels equal to +-1"},
  };
  for (const auto& each : cases) {
    Tmanager manager = manager_for({}, line_with(each.training_labels), 1);
    // The functions are untrained, but predicting stores results all the same. A mismatch of
    // labels is expected to surface in test_errors, which is why predict stands outside error_of.
    predict(manager, line_with(each.test_labels), {.scenario = each.scenario});
    EXPECT_TRUE(contains(error_of([&] { test_errors(manager); }), each.message));
  }
}

}  // namespace
}  // namespace nimbar::test
