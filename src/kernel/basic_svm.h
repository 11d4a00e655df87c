#pragma once

#include <vector>

#include "foundation/padded_array.h"
#include "kernel/records/svm_solution.h"
#include "kernel/records/svm_train_val_info.h"
#include "kernel/solver.h"

namespace nimbar {

// The base of all SVM solvers. It takes one grid point through start, iteration, solution and errors, and keeps the
// predictions on the validation set up to date from one solution to the next, so that only the coefficients that
// changed cost a kernel row.
//
// `reserve` and `clear` are called outside the team. Inside it, every thread calls
//
//     load                                      per fold, after the kernels have loaded it
//       initialize_new_weight_and_lambda_line   per gamma, after the kernels have been assigned it
//         initialize_new_lambda_line            per weight
//           run_solver                          per lambda: a cold start for the first, warm starts after it
//
// Each ends with a barrier. Only thread 0 writes to the record and the solution.
class Tbasic_svm : public Tsolver {
 public:
  // Completes the caller's settings with the solver's defaults and with what it needs of the training kernel.
  virtual void reserve(Tsvm_solver_control& control, const Tparallel_control& parallel);
  virtual void clear() { clear_threads(); }

  void load(Tkernel* training, Tkernel* validation);
  virtual void initialize_new_weight_and_lambda_line(Tsvm_train_val_info& info);
  void initialize_new_lambda_line(Tsvm_train_val_info& info);
  // Fills in `solution` only if the settings say `keep_solution`. Without training samples all errors are
  // ERROR_NOT_COMPUTED.
  void run_solver(Tsvm_train_val_info& info, Tsvm_solution& solution);

  void evaluate_val_predictions_on_GPU() {}

 protected:
  // What a concrete solver brings. `initialize_solver` runs in all threads and has to place its own barriers: one
  // before other threads read C, which thread 0 has just set, and one before thread 0 reads what they wrote. The other
  // functions run in thread 0. All but `prepare_fold` are skipped if there are no training samples.
  virtual void prepare_fold() {}
  virtual void initialize_solver(unsigned init_method, Tsvm_train_val_info& info) = 0;
  virtual void core_solver(Tsvm_train_val_info& info) = 0;
  // Sets `new_solution` and `offset`. The default is label_offset + label_scale * sum(coefficient[i] * k(i, .)).
  virtual void build_solution(Tsvm_train_val_info& info);
  // Sets `training_prediction_ALGD` to the values of the solution without its offset.
  virtual void compute_train_predictions() = 0;
  // Set the errors from the predictions. The defaults leave those of the two classes without a value.
  virtual void get_train_error(Tsvm_train_val_info& info) const;
  virtual void get_val_error(Tsvm_train_val_info& info) const;

  bool is_cold_start() const { return old_C == no_old_C; }
  // Lists the samples with a coefficient in `new_solution`, and gives each the coefficient times factor_of(index).
  template <class Tfactor_of>
  void build_SV_list(Tsvm_train_val_info& info, Tfactor_of factor_of);

  // This thread's pieces of the padded arrays. The rows of a cached kernel are left to thread 0.
  Tthread_chunk training_chunk() const;
  Tthread_chunk validation_chunk() const { return get_thread_chunk(validation_set_size, block_length); }

  // Multiplies the validation predictions and the solution that they belong to; in all threads.
  void scale_predictions(double factor);

  static constexpr double no_old_C = -1.0;

  double C = 1.0;           // 1 / (2 lambda n), up to a bound
  double old_C = no_old_C;  // that of the previous lambda of the line
  double validation_clipping = no_clipping;

  Tpadded_array training_label_ALGD;
  Tpadded_array validation_label_ALGD;
  double min_label = 0.0;
  double max_label = 0.0;
  double label_offset = 0.0;
  double label_scale = 1.0;  // half the range of the labels, or 1 if they are all equal
  bool labels_are_binary = true;

  Tpadded_array coefficient_ALGD;
  Tsvm_solution new_solution;
  Tpadded_array training_prediction_ALGD;

  // The validation predictions are always sum(old_solution_ALGD[i] * k(i, .)): whoever changes one changes both. A
  // sample can be in the old solution with the coefficient 0, as in a full box with a class weight of 0, and it is a
  // change when the new solution leaves it out.
  Tpadded_array old_solution_ALGD;
  std::vector<char> is_in_old_solution;  // not of bool, so that the threads can write their chunks
  Tpadded_array validation_prediction_ALGD;

 private:
  void take_fold(Tkernel* training, Tkernel* validation);
  void take_grid_point(const Tsvm_train_val_info& info);
  void solve(Tsvm_train_val_info& info);
  void list_changes(Tsvm_train_val_info& info);
  void compute_val_predictions();
  void compute_errors(Tsvm_train_val_info& info);
  void check_for_overflow(const Tsvm_train_val_info& info) const;
  double mean_loss(const Tpadded_array& labels, const Tpadded_array& predictions) const;

  std::vector<Trow_multiple> changes;  // from the old solution to the new one
};

template <class Tfactor_of>
void Tbasic_svm::build_SV_list(Tsvm_train_val_info& info, Tfactor_of factor_of) {
  // Every sample is written, and only a support vector is kept: which ones they are is too irregular for a branch.
  new_solution.resize(training_set_size);
  unsigned count = 0;
  for (unsigned i = 0; i < training_set_size; i++) {
    new_solution.index[count] = i;
    new_solution.coefficient[count] = coefficient_ALGD[i] * factor_of(i);
    count += coefficient_ALGD[i] != 0.0;
  }
  new_solution.resize(count);
  info.SVs = static_cast<int>(count);
}

}  // namespace nimbar
