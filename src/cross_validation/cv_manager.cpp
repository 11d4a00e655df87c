/*
 * Frames the runs of the manager: a Trun hands over the settings and drops the results of the run
 * before, and its destructor releases kernels and solver. In between, thread_entry sends each
 * thread to train the folds or to select on every grid.
 */
#include "cross_validation/cv_manager.h"

#include "foundation/console.h"

namespace nimbar {

Tcv_manager::~Tcv_manager() { flush_info(5, "\nDestroying an object of type Tcv_manager."); }

Tcv_manager::Trun::Trun(Tcv_manager& owner, unsigned mode, Tcv_control control,
                        const Tsvm_solver_control& solver_settings)
    : manager(owner) {
  if (!control.grid_control.has_points()) flush_exit(ERROR_DATA_MISMATCH, "The grid has no points.");
  manager.cv_mode = mode;
  manager.cv_control = std::move(control);
  manager.solver_control = solver_settings;
  manager.grids.clear();
  // Stays 0 until the run has done its work, so get_train_set_info refuses every fold of a run
  // that ended early.
  manager.folds_of_last_run = 0;
}

Tcv_manager::Trun::~Trun() {
  manager.training_kernel.clear();
  manager.validation_kernel.clear();
  manager.solver.reset();
}

void Tcv_manager::thread_entry() {
  if (cv_mode == CV_TRAIN)
    train_folds();
  else
    for (unsigned fold = 0; fold < grids.size(); fold++) select_on_grid(fold);
}

Tsubset_info Tcv_manager::get_train_set_info(unsigned fold) const {
  if (fold >= folds_of_last_run)
    flush_exit(ERROR_DATA_STRUCTURE,
               "Cannot access ordering information for fold %d since only %d folds are stored in cv_manager", fold,
               folds_of_last_run);
  return cv_control.fold_manager.empty() ? Tsubset_info() : cv_control.fold_manager.get_train_set_info(fold + 1);
}

}  // namespace nimbar
