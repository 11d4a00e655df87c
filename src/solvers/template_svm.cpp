#include "solvers/template_svm.h"

#include "foundation/console.h"
#include "foundation/stopwatch.h"
#include "solvers/start_methods.h"

namespace nimbar {

void Ttemplate_svm::reserve(Tsvm_solver_control& control, const Tparallel_control& parallel) {
  control.training_kernel_control.NNs = 0;
  control.training_kernel_control.include_labels = false;
  resolve_start_methods(control, "Template solver", SOLVER_INIT_KEEP, {SOLVER_INIT_ZERO, SOLVER_INIT_KEEP});
  Tbasic_svm::reserve(control, parallel);
}

void Ttemplate_svm::initialize_solver(unsigned init_method, Tsvm_train_val_info& info) {
  const Tstopwatch watch(info.init_time, is_first_thread());
  sync_threads();
  if (init_method == SOLVER_INIT_ZERO)
    init_zero();
  else if (init_method == SOLVER_INIT_KEEP)
    init_keep();
  else
    exit_on_unknown_start_method(init_method, "template");
  on_first_thread([&] { info.init_iterations = init_method == SOLVER_INIT_ZERO ? 1 : 0; });
}

// Set `coefficient_ALGD` on `training_chunk()`, and whatever else the solver keeps, for a start from nothing.
void Ttemplate_svm::init_zero() {}

// Carry the state of the previous run over from `old_C` to `C`.
void Ttemplate_svm::init_keep() {}

// Improve `coefficient_ALGD`, with the rows of `training_kernel`, until the duality gap is at most `stop_eps`.
void Ttemplate_svm::core_solver(Tsvm_train_val_info& info) {
  info.train_iterations = 0;
  info.train_updates = 0;
  flush_info(1, "\nThe template solver is not implemented.");
}

// Say by what each coefficient is multiplied in the solution, and set `offset` if there is one.
void Ttemplate_svm::build_solution(Tsvm_train_val_info& info) {
  build_SV_list(info, [](unsigned) { return 1.0; });
}

// Write the values of the solution at the training samples, without the offset, to `training_prediction_ALGD`.
void Ttemplate_svm::compute_train_predictions() {}

}  // namespace nimbar
