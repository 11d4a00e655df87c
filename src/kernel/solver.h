#pragma once

#include "foundation/threads/thread_manager_base.h"
#include "kernel/loss_function.h"
#include "kernel/matrix/kernel.h"
#include "kernel/settings/solver_control.h"

namespace nimbar {

// What any solver works with: its settings, the loss of its errors, and the two kernels of the current fold.
class Tsolver : public Tthread_manager_base {
 protected:
  void reserve_for(const Tsvm_solver_control& control, const Tparallel_control& parallel) {
    reserve_threads(parallel);
    loss_function = Tloss_function(control.loss_control);
    solver_control = control;
  }

  Tsvm_solver_control solver_control;
  Tloss_function loss_function;

  Tkernel* training_kernel = nullptr;
  Tkernel* validation_kernel = nullptr;  // rows: training samples, columns: validation samples
  unsigned training_set_size = 0;
  unsigned validation_set_size = 0;

  double stop_eps = 0.0;  // of the current run
  double offset = 0.0;    // of the current solution
};

}  // namespace nimbar
