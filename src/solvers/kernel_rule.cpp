/*
 * Takes the scaled labels themselves as coefficients, so nothing is iterated; the predictions at
 * the training samples are summed from the label multiples of prepare_fold, once for each new
 * weight and lambda line.
 */
#include "solvers/kernel_rule.h"

#include <algorithm>

#include "foundation/stopwatch.h"
#include "solvers/start_methods.h"

namespace nimbar {

void Tkernel_rule::reserve(Tsvm_solver_control& control, const Tparallel_control& parallel) {
  Tkernel_control& kernel_control = control.training_kernel_control;
  kernel_control.NNs = 0;
  kernel_control.include_labels = false;
  kernel_control.memory_model_pre_kernel = kernel_control.memory_model_kernel = EMPTY;
  resolve_start_methods(control, "Kernel rule", SOLVER_INIT_ZERO, {SOLVER_INIT_ZERO});
  Tbasic_svm::reserve(control, parallel);  // without the defaults of an iteration
}

void Tkernel_rule::prepare_fold() {
  Tleast_squares_svm::prepare_fold();
  // The list lives on from fold to fold, so it is emptied before the labels of the new fold go in.
  centred_labels.clear();
  for (unsigned i = 0; i < training_set_size; i++) centred_labels.push_back({i, label_scale * scaled_label_ALGD[i]});
}

void Tkernel_rule::initialize_new_weight_and_lambda_line(Tsvm_train_val_info& info) {
  Tleast_squares_svm::initialize_new_weight_and_lambda_line(info);
  const Tstopwatch watch(info.val_time, is_first_thread());
  // Each thread sums for its own chunk, and the barrier holds all of them until the predictions
  // are complete.
  training_kernel->sum_rows(centred_labels, training_chunk(), training_prediction_ALGD.data());
  sync_threads();
}

void Tkernel_rule::core_solver(Tsvm_train_val_info& info) {
  std::ranges::copy(scaled_label_ALGD, coefficient_ALGD.begin());
  info.train_iterations = 1;
  info.train_updates = 0;
}

}  // namespace nimbar
