/*
 * Compares the fast evaluation of many decision functions with a slow reference that evaluates
 * them one by one, and checks how much work the fast way saves. Seeded random models are built for
 * several ways of dividing the data into cells, and their predictions must agree across dense and
 * sparse data, thread teams and test sets of different size. Further tests count distances and
 * kernel values that functions can share, and follow a hierarchical kernel through storing,
 * restoring and repeated runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "prediction/hand_made_models.h"
#include "support/output.h"
#include "support/records.h"
#include "support/team.h"

namespace nimbar::test {
namespace {

using Tmanager = Tsvm_decision_function_manager;

constexpr unsigned folds = 3;
// Without weights the result is an average that direct_mean can recompute without knowing the
// validation errors.
constexpr Tvote_control plain_mean{.weighted = false, .scenario = VOTE_REGRESSION};

// Functions that share some of their support vectors and widths, differ in their kernels, and are partly clipped.
Tsvm_decision_function random_function(const Tsubset_info& cell, std::mt19937& generator) {
  Tsvm_decision_function function;
  for (const unsigned sample : cell) {
    // About one sample in three is left out at random, so the folds of a cell overlap in their
    // support vectors without being equal.
    if (generator() % 3 == 0) continue;
    function.sample_number.push_back(sample);
    // The generator yields 32 bits, so the coefficients lie in [-1, 1).
    function.coefficient.push_back(generator() / 0x1p31 - 1.0);
  }
  function.resize(function.coefficient.size());
  function.set_prediction_modifiers(generator() / 0x1p32, generator() % 2);
  function.gamma = generator() % 2 == 0 ? 0.5 : 0.25;
  function.kernel_type = generator() % 2 == 0 ? GAUSS_RBF : POISSON;
  return function;
}

Tmanager random_model(const Tworking_set_control& control, const Tdataset& data) {
  Tmanager manager = manager_for(control, data, folds);
  const Tworking_set_manager& division = manager.get_working_set_manager();
  // The fixed seed gives the same model for the same division in each run of the program.
  std::mt19937 generator(7);
  for (unsigned task = 0; task < division.number_of_tasks(); task++)
    for (unsigned cell = 0; cell < division.number_of_cells(task); cell++)
      for (unsigned fold = 0; fold < folds; fold++)
        manager.replace_decision_function(task, cell, fold,
                                          random_function(division.working_set_of_cell(task, cell), generator));
  return manager;
}

// Averages over the folds of each cell that contains x and then over these cells, of which there
// can be several when cells overlap. At least one is needed, as the sum is divided by their
// number.
double direct_mean(const Tmanager& manager, unsigned task, const Tsample& x, const Tdataset& training_data) {
  const std::vector<unsigned> cells = manager.get_working_set_manager().cells_of_sample(&x, task);
  double sum = 0.0;
  for (const unsigned cell : cells)
    for (unsigned fold = 0; fold < folds; fold++)
      sum += manager.get_decision_function(task, cell, fold).evaluate(&x, training_data);
  return sum / folds / cells.size();
}

class Evaluation : public testing::TestWithParam<unsigned> {
 protected:
  // The data must be declared before the manager, because members are initialized in this order
  // and random_model reads the training data.
  const Tdataset training_data = three_classes(150, 1);
  const Tdataset test_data = three_classes(301, 2);
  Tmanager manager = random_model({.working_set_selection = MULTI_CLASS_ALL_VS_ALL,
                                   .partition_method = GetParam(),
                                   .size_of_cells = 40,
                                   .number_of_cells = 2,
                                   .random_seed = 1},
                                  training_data);
};

TEST_P(Evaluation, AgreesWithTheFunctionsOneByOne) {
  // Three classes in pairs give three tasks, and the joint value comes first, so each sample takes
  // four places and task t of sample i is at 4 * i + t + 1.
  const Tvalues predictions = predict(manager, test_data, plain_mean);
  for (unsigned i = 0; i < test_data.size(); i++)
    for (unsigned task = 0; task < 3; task++)
      ASSERT_NEAR(predictions[4 * i + task + 1], direct_mean(manager, task, test_data[i], training_data), 1e-12)
          << "sample " << i << ", task " << task;

  const Tvalues of_sparse = predict(manager, sparse_copy_of(test_data), plain_mean);
  for (unsigned k = 0; k < predictions.size(); k++) ASSERT_NEAR(of_sparse[k], predictions[k], 1e-12);
}

TEST_P(Evaluation, TasksWithTheSameCellsShareTheirDistances) {
  const Tdataset data = random_dataset(150, 3, 1, [](const Tpoint& x) { return x[0]; });
  manager = random_model(
      {.classification = false, .partition_method = GetParam(), .size_of_cells = 40, .number_of_cells = 2}, data);
  const auto costs = [&] {
    Tsvm_test_info info;
    // Counts in units of one, so that the comparison below is exact. Each call starts from a fresh
    // record.
    info.counter_unit = 1;
    manager.make_predictions(test_data, plain_mean, up_to(3), info);
    return std::pair(info.pre_kernel_candidates, info.pre_kernel_evaluations);
  };
  const auto [candidates, distances] = costs();
  // The manager is appended to itself, which doubles the support vectors to look at but adds no
  // new pair of points, so the number of distances must stay.
  manager.push_back(manager);
  EXPECT_EQ(costs(), std::pair(2 * candidates, distances));
}

TEST_P(Evaluation, HasTheSameBitsInEveryTeamAndChunk) {
  const Tvalues predictions = predict(manager, test_data, plain_mean);
  EXPECT_EQ(predict(manager, test_data, plain_mean, up_to(3)), predictions);
  // Samples 299 and 300 are the last two of 301, so their 2 * 4 values must equal the end of the
  // full run bit by bit, even though they now form a tiny test set.
  EXPECT_EQ(predict(manager, test_data.subset({299, 300}), plain_mean, up_to(3)),
            Tvalues(predictions.end() - 8, predictions.end()));
}

INSTANTIATE_TEST_SUITE_P(Partitions, Evaluation,
                         testing::Values(NO_PARTITION, RANDOM_CHUNK_BY_NUMBER, VORONOI_BY_SIZE, OVERLAP_BY_SIZE,
                                         VORONOI_TREE_BY_SIZE));

TEST(EvaluationCosts, SharedValuesAreComputedOnceAndOutvotedFunctionsNotAtAll) {
  const Tdataset data = line_with(Tvalues(10000, 0.5));
  Tsvm_decision_function wider = function_with({1, 1, 1});
  wider.gamma = 0.02;
  // Error 1.0 against 0.1 in a cell of 10000 samples drives the weight to 0, so the nine support
  // vectors of this function must not cost anything.
  const Tsvm_decision_function outvoted = function_with(Tvalues(9, 1.0), 1.0);
  Tmanager manager = manager_of({.classification = false}, data, 4,
                                {function_with({1, 1}), wider, function_with({1, 1, 1, 1}), outvoted});
  manager.push_back(manager);

  Tsvm_test_info info;
  // The counters are added to, not reset, which is why 100 reappears in the expected sum.
  info.kernel_evaluations = 100;
  const Tdisplay_level level(2);
  const std::string output =
      output_of([&] { manager.make_predictions(line_with(Tvalues(1000)), regression_vote, up_to(3), info); });
  // The remaining functions have 2 + 3 + 4 = 9 support vectors in each of the two tasks, but these
  // are just the four samples 0 to 3. Four distances suffice, and kernel values are needed for
  // four samples with gamma 0.01 and three with 0.02.
  EXPECT_EQ(info.pre_kernel_candidates, 2 * 9);
  EXPECT_EQ(info.pre_kernel_evaluations, 4);
  EXPECT_EQ(info.kernel_candidates, 2 * 9);
  EXPECT_EQ(info.kernel_evaluations, 100 + 4 + 3);
  EXPECT_TRUE(contains(output,
                       "\nUsing 4 samples out of 10000 samples as support vectors\nUsing 9 samples as support vectors "
                       "in cell 1 of task 1."));
  EXPECT_TRUE(contains(output, "\nDecision function 4 has validation error 1.0000 which results in weight 0.0000.\n"));
}

TEST(HierarchicalEvaluation, UsesTheFileThatTheFunctionsNameInEveryRun) {
  const Tscratch_folder folder;
  // Two nodes of weights 1/4 and 3/4. One doubles coordinate 0, the other takes coordinate 1 as it is.
  const std::string filename = folder.write("hierarchy", "3 3  2 0.25 0.75  2  2 1 2.0 1 1.0  2 1 0 1 1");
  const Tdataset data = dataset_of({{0, 0}}, {0.5});
  const Tdataset test_data = dataset_of({{0.5, 2}});
  Tsvm_decision_function function = function_with({1});
  function.gamma = 1.0;
  Tmanager plain = manager_of({.classification = false}, data, 1, {function});
  Tmanager trained = plain;
  trained.replace_kernel_control(
      {.kernel_type = EXPERIMENTAL_HIERARCHICAL_GAUSS, .hierarchical_kernel_info_read_filename = filename});

  Tmanager restored;
  const auto restore = [&](const Tmanager& source) {
    read_text(record_of(source), [&](FILE* fp) { restored.read_from_file(fp, data); });
  };
  restore(trained);
  // From (0, 0) to (0.5, 2) the first node sees the squared distance (2 * 0.5)^2 = 1 and the
  // second 2^2 = 4.
  const double expected = std::exp(-(1 - 0.25 * std::exp(-1.0) - 0.75 * std::exp(-4.0)));
  // The restored manager runs twice, so a first run must leave nothing behind that alters the
  // second.
  for (Tmanager* manager : {&trained, &restored, &restored})
    EXPECT_NEAR(predict(*manager, test_data, plain_mean)[0], expected, 1e-15);

  // Reading a plain model over a hierarchical one must also drop the old kernel. The squared
  // distance is then 0.25 + 4 = 4.25.
  restore(plain);
  EXPECT_NEAR(predict(restored, test_data, plain_mean)[0], std::exp(-4.25), 1e-15);
  // Appending is accepted here; the clash of kernels is reported when predicting.
  plain.push_back(trained);
  EXPECT_TRUE(contains(error_of([&] { predict(plain, test_data, plain_mean); }), "different hierarchical kernels"));
}

}  // namespace
}  // namespace nimbar::test
