/*
 * Fills in the start methods left at their default and runs the pair iteration on the box dual.
 */
#include "solvers/hinge_2D_svm.h"

namespace nimbar {

void Thinge_2D_svm::reserve(Tsvm_solver_control& control, const Tparallel_control& parallel) {
  // The dual's own labels are all 1, so the kernel must carry the signs.
  control.training_kernel_control.include_labels = true;
  if (control.cold_start == SOLVER_INIT_DEFAULT) control.cold_start = SOLVER_INIT_FULL;
  if (control.warm_start == SOLVER_INIT_DEFAULT) control.warm_start = SOLVER_INIT_EXPAND;
  Thinge_svm::reserve(control, parallel);
}

void Thinge_2D_svm::core_solver(Tsvm_train_val_info& info) { iterate(dual(), info); }

}  // namespace nimbar
