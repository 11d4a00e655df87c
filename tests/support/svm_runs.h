/*
 * Supplies small data sets, control settings and a model object for tests that take an SVM from
 * training to prediction. A test builds a control with search_with(), may pass it through scaled()
 * or partitioned(), and hands it to Tmodel, whose fit() trains and then selects; predict() comes
 * after that. Logs and solutions pass from training to selection in memory, so the settings of
 * search_with() and in_memory() must match.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "prediction/svm_manager.h"
#include "support/datasets.h"
#include "support/display_level.h"

namespace nimbar::test {

// Points of the unit square whose label, from 1 to `classes`, is the vertical stripe that they lie in.
inline Tdataset stripes(unsigned size, unsigned classes, unsigned seed) {
  // Coordinates lie in [0, 1), so the label stays within 1 to classes: with three classes, 0.5
  // gives 1 + floor(1.5) = 2.
  return random_dataset(size, 2, seed, [&](const Tpoint& x) { return 1.0 + std::floor(classes * x[0]); });
}

// A smooth function on a rectangle far from the unit square, so that it matters whether and how often it is scaled.
inline Tdataset wave(unsigned size, unsigned seed) {
  std::vector<Tpoint> points = uniform_points(size, 2, seed);
  std::vector<double> labels;
  for (Tpoint& x : points) {
    // The label is taken before the point moves, so it depends on the unit square coordinates and
    // not on the shifted ones.
    labels.push_back(std::sin(3.0 * x[0]) * x[1]);
    x = {10.0 + 3.0 * x[0], -2.0 * x[1]};
  }
  return dataset_of(points, labels);
}

// A small search with three folds, which keeps logs and solutions in memory.
inline Ttrain_control search_with(unsigned solver_type) {
  Ttrain_control control{.store_logs_internally = true, .store_solutions_internally = true};
  control.grid_control.gamma_steps = control.grid_control.lambda_steps = 3;
  control.grid_control.max_gamma_unscaled = 2.0;
  control.fold_control = {.number_of_folds = 3, .random_seed = 1};
  control.working_set_control.random_seed = 1;
  control.working_set_control.classification = solver_type == SVM_HINGE_2D;
  control.parallel_control.threads = 1;

  Tsvm_solver_control& solver = control.solver_control;
  solver.solver_type = solver_type;
  solver.loss_weights_are_set = false;
  // A solver type not named here keeps the default loss of the control.
  if (solver_type == SVM_LS_2D) solver.loss_control.type = LEAST_SQUARES_LOSS;
  if (solver_type == SVM_QUANTILE) solver.loss_control.type = PINBALL_LOSS;
  if (solver_type == SVM_EXPECTILE_2D) solver.loss_control.type = WEIGHTED_LEAST_SQUARES_LOSS;
  return control;
}

inline Ttrain_control scaled(Ttrain_control control) {
  control.scale_data = true;
  return control;
}

inline Ttrain_control partitioned(Ttrain_control control, unsigned method, unsigned size_of_cells) {
  // The size is set after the call that fills in defaults, so that the caller's value is the one
  // that stands.
  control.working_set_control.set_partition_method_with_defaults(method);
  control.working_set_control.size_of_cells = size_of_cells;
  return control;
}

inline Tselect_control in_memory(unsigned select_method = SELECT_ON_EACH_FOLD) {
  return {.select_method = select_method,
          .use_stored_logs = true,
          .use_stored_solution = true,
          .store_decision_functions_internally = true};
}

inline Ttest_control classification_test() { return {.parallel_control = {.threads = 1}}; }

inline Ttest_control regression_test() {
  Ttest_control control = classification_test();
  control.vote_control.scenario = VOTE_REGRESSION;
  control.vote_control.use_weights_from_training = false;
  control.loss_control.type = LEAST_SQUARES_LOSS;
  return control;
}

// An SVM object that keeps the records of its last calls.
struct Tmodel : Tsvm_manager {
  Tmodel() = default;
  explicit Tmodel(const Tdataset& training_set) { load(training_set); }
  Tmodel(const Tdataset& training_set, const Ttrain_control& control) : Tmodel(training_set) { fit(control); }

  // Hides the base method of the same name, hence the qualified call; the record of the run stays
  // in train_info.
  void train(const Ttrain_control& control) { Tsvm_manager::train(control, train_info); }
  void select(const Tselect_control& control = in_memory()) { Tsvm_manager::select(control, select_info); }

  void fit(const Ttrain_control& control) {
    train(control);
    select();
  }

  std::vector<double> predict(const Tdataset& test_set, const Ttest_control& control = regression_test()) {
    test(test_set, control, test_info);
    return {get_predictions().begin(), get_predictions().end()};
  }

  // Reads the record of the latest predict(), so one must have run before.
  double test_error(unsigned slot = 0) const { return test_info.test_errors.at(slot).val_error; }

  Tsvm_full_train_info train_info;
  Tsvm_full_train_info select_info;
  Tsvm_full_test_info test_info;
};

inline testing::AssertionResult agree(const std::vector<double>& a, const std::vector<double>& b,
                                      double tolerance = 1e-9) {
  // Two empty vectors count as a failure, so a run that yields no predictions cannot pass. The
  // negated comparison below makes a NaN fail too, since NaN <= tolerance is false.
  if (a.empty() || a.size() != b.size()) return testing::AssertionFailure() << "sizes " << a.size() << ", " << b.size();
  for (std::size_t i = 0; i < a.size(); i++)
    if (!(std::abs(a[i] - b[i]) <= tolerance))
      return testing::AssertionFailure() << "entry " << i << " is " << a[i] << " and differs by " << b[i] - a[i];
  return testing::AssertionSuccess();
}

// The member lives as long as the fixture, so the display level is set to 0 before the test body
// and put back when the fixture is destroyed.
class Tquiet_test : public testing::Test {
  const Tdisplay_level silence{0};
};

}  // namespace nimbar::test
