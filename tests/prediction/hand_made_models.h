/*
 * Builds small models whose predictions can be worked out by hand: function_with makes one
 * function, manager_for divides the data and leaves the functions untrained, manager_of fills them
 * in, and predict runs the manager and returns a copy of its results.
 */
#pragma once

#include <vector>

#include "prediction/svm_decision_function_manager.h"
#include "support/datasets.h"
#include "support/display_level.h"

namespace nimbar::test {

using Tvalues = std::vector<double>;

// Has exactly the value values[i] at sample i of a line: its kernel is too narrow to reach the next sample.
inline Tsvm_decision_function function_with(const Tvalues& values, double error = 0.1) {
  Tsvm_decision_function function;
  function.resize(values.size());
  // Sample i is the centre of the kernel with coefficient i, so the coefficient is the value
  // there. Samples beyond the list get 0.
  for (unsigned i = 0; i < values.size(); i++) function.sample_number[i] = i;
  function.coefficient = values;
  function.gamma = 0.01;
  function.error = error;
  return function;
}

inline Tsvm_decision_function_manager manager_for(const Tworking_set_control& control, const Tdataset& data,
                                                  unsigned folds) {
  // Silences the messages of the division until this function returns.
  const Tdisplay_level quiet(0);
  return {Tworking_set_manager(control, data), data, folds};
}

// The functions are listed task by task, cell by cell, fold by fold.
inline Tsvm_decision_function_manager manager_of(const Tworking_set_control& control, const Tdataset& data,
                                                 unsigned folds, const std::vector<Tsvm_decision_function>& functions) {
  Tsvm_decision_function_manager manager = manager_for(control, data, folds);
  const Tworking_set_manager& division = manager.get_working_set_manager();
  // Runs through all places in the listed order. A list that is too short makes at() throw, while
  // surplus functions are ignored.
  unsigned next = 0;
  for (unsigned task = 0; task < division.number_of_tasks(); task++)
    for (unsigned cell = 0; cell < division.number_of_cells(task); cell++)
      for (unsigned fold = 0; fold < folds; fold++)
        manager.replace_decision_function(task, cell, fold, functions.at(next++));
  return manager;
}

inline Tworking_set_control chunks(unsigned number, bool classification = true) {
  return {.classification = classification,
          .partition_method = RANDOM_CHUNK_BY_NUMBER,
          .number_of_cells = number,
          .random_seed = 1};
}

// Weights stay at their default, so folds with unequal errors do not simply average.
inline constexpr Tvote_control regression_vote{.scenario = VOTE_REGRESSION};

// The copy stays valid when the manager predicts again. One thread is the default; the counts in
// info are dropped.
inline Tvalues predict(Tsvm_decision_function_manager& manager, const Tdataset& test_data,
                       const Tvote_control& vote = {}, const Tparallel_control& team = {.threads = 1}) {
  Tsvm_test_info info;
  manager.make_predictions(test_data, vote, team, info);
  return {manager.get_predictions().begin(), manager.get_predictions().end()};
}

}  // namespace nimbar::test
