#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <vector>

#include "cross_validation/working_set_manager.h"
#include "foundation/data/dataset.h"
#include "foundation/padded_array.h"
#include "foundation/threads/thread_manager_active.h"
#include "kernel/records/svm_decision_function.h"
#include "kernel/records/svm_test_info.h"
#include "kernel/records/svm_train_val_info.h"
#include "kernel/settings/loss_control.h"
#include "prediction/route.h"
#include "prediction/vote_control.h"

namespace nimbar {

// Holds one decision function per task, cell and fold, and turns their values on test samples into predictions: the
// folds of a cell vote, then the cells of a task, then the tasks. How the values are computed is left to a subclass.
//
// A test sample has one prediction slot per task. Unless the working-set type is FULL_SET, these follow a slot 0 that
// combines them. Tasks, cells and folds count from 0. The manager shares the samples of the training data and of the
// last test set, and keeps them alive. A change that fails leaves it as it was; one that succeeds discards the
// results of the last prediction run.
class Tdecision_function_manager : protected Tthread_manager_active {
 public:
  ~Tdecision_function_manager() override;

  // Fills all places with functions that were never trained, and therefore do not vote.
  void construct(const Tworking_set_manager& division, const Tdataset& training_data, unsigned folds);
  void clear();

  unsigned size() const { return decision_functions.size(); }
  unsigned number_of_folds() const { return number_of_folds_; }
  unsigned number_of_all_tasks() const;  // the prediction slots
  const Tworking_set_manager& get_working_set_manager() const { return working_set_manager; }
  void check_cell(unsigned task, unsigned cell) const;
  void check_can_predict() const;

  const Tsvm_decision_function& get_decision_function(unsigned task, unsigned cell, unsigned fold) const;
  void replace_decision_function(unsigned task, unsigned cell, unsigned fold, Tsvm_decision_function function);
  // Appends the tasks of a manager with the same training data, number of folds and type of tasks.
  void push_back(const Tdecision_function_manager& other);

  // The record holds no samples: it is read against the training data that it was made for.
  void write_to_file(FILE* fp) const;
  void read_from_file(FILE* fp, const Tdataset& training_data);

  // Adds its times and counts to `info`. A prediction has the same bits for every team and in every test set.
  void make_predictions(const Tdataset& test_data, const Tvote_control& vote_settings,
                        const Tparallel_control& parallel_settings, Tsvm_test_info& info);

  // The predictions of the last run, in one row of slots per sample. Taking them discards the other results of the run.
  const Tpadded_array& get_predictions() const { return predictions; }
  Tpadded_array take_predictions();
  std::vector<double> get_predictions_for_test_sample(unsigned test_sample) const;

  // The test errors of the last run, one record per slot, in the fields of the validation errors.
  std::vector<Tsvm_train_val_info> compute_errors(const Tloss_control& loss, bool use_weights_from_training) const;
  // The two steps of `compute_errors`, for a test set that is predicted in chunks. The labels must be checked on the
  // whole set, since a chunk may lack a class.
  void check_test_labels(const Tdataset& test_data, unsigned scenario, const Tloss_control& loss) const;
  std::vector<Tsvm_train_val_info> compute_errors_of_chunk(const Tloss_control& loss,
                                                           bool use_weights_from_training) const;

 protected:
  Tdecision_function_manager() = default;
  Tdecision_function_manager(const Tdecision_function_manager&) = default;
  Tdecision_function_manager(Tdecision_function_manager&&) = default;
  Tdecision_function_manager& operator=(const Tdecision_function_manager&) = default;
  Tdecision_function_manager& operator=(Tdecision_function_manager&&) = default;

  virtual void clear_internal() = 0;
  // Runs before the team starts, when the test set and the weights are known.
  virtual void setup_internal() = 0;
  // Runs in every thread, with parties that hold each of its test samples once per task. Hands the values on all of
  // them to `convert_evaluations_to_predictions`, in batches of any size.
  virtual void make_evaluations(const std::vector<Tparty>& parties) = 0;

  std::size_t first_function_of(unsigned task, unsigned cell) const;
  void find_route(const Tparty& party, Troute& route) const;
  void convert_evaluations_to_predictions(const Troute& route, const Tevaluations& evaluations);

  std::vector<Tsvm_decision_function> decision_functions;  // task by task, cell by cell, fold by fold
  std::vector<double> weights;                             // one per function, for the vote within its cell
  Tdataset training_set;                                   // holds every support vector
  Tdataset test_set;
  Tsvm_test_info test_info;

 private:
  class Ttest_errors;

  // What a task answers for a negative, a positive and a tied vote.
  struct Ttask_labels {
    double of_vote(double vote) const { return vote == 0.0 ? default_label : vote < 0.0 ? negative : positive; }

    double negative;
    double positive;
    double default_label;
  };

  struct Tvote {
    double prediction;
    bool tied;
  };

  struct Tthread_times {
    double start;
    double finish;
  };

  // The store.
  void assign(Tworking_set_manager division, const Tdataset& training_data, unsigned folds,
              std::vector<Tsvm_decision_function> functions);
  void check_integrity() const;
  void note_change();
  void end_run();
  std::span<const Tsvm_decision_function> functions_of(unsigned task, unsigned cell) const {
    return {&decision_functions[first_function_of(task, cell)], number_of_folds_};
  }
  unsigned working_set_type() const { return working_set_manager.get_working_set_control().working_set_selection; }
  unsigned slot_of(unsigned task) const {
    return working_set_manager.get_working_set_control().first_slot_of_tasks() + task;
  }

  // A run.
  void prepare_for_making_predictions(const Tdataset& test_data, const Tvote_control& vote_settings);
  void setup(Tvote_control vote_settings);
  void run_team();
  void thread_entry() override;
  std::vector<Tparty> form_parties(const Tthread_chunk& chunk);
  std::vector<Tsubset_info> group_by_cells(const Tthread_chunk& chunk, unsigned task) const;

  // The vote.
  void compute_weights();
  void display_weights(unsigned task, unsigned cell) const;
  void compute_task_labels();
  Tvote vote(const Troute& route, unsigned task_position, const Tevaluations& evaluations, unsigned sample) const;
  void make_final_predictions(const Tthread_chunk& chunk);
  void make_final_predictions_most(const Tthread_chunk& chunk);
  void make_final_predictions_best(const Tthread_chunk& chunk);
  void make_final_predictions_average(const Tthread_chunk& chunk);
  std::span<double> slots_of(unsigned test_sample);
  double label_of_prediction(unsigned task, double prediction) const;
  double label_of_OvA_task(unsigned task) const { return training_labels[task % training_labels.size()]; }

  Tworking_set_manager working_set_manager;
  unsigned number_of_folds_ = 0;
  std::vector<int> training_labels;  // ascending; none unless the training data are classification data

  Tvote_control vote_control;
  bool weights_dirty = true;
  std::vector<Ttask_labels> task_labels;  // empty until a vote needs them

  std::vector<std::vector<unsigned>> task_groups;  // the tasks of a group are routed and evaluated together
  Tpadded_array predictions;
  std::vector<char> ties;  // laid out like the predictions
  std::vector<Tthread_times> thread_times;
};

}  // namespace nimbar
