#include "cross_validation/cv_manager.h"

#include <array>

#include "foundation/console.h"
#include "solvers/expectile_svm.h"
#include "solvers/hinge_2D_svm.h"
#include "solvers/kernel_rule.h"
#include "solvers/least_squares_svm.h"
#include "solvers/quantile_svm.h"
#include "solvers/template_svm.h"

namespace nimbar {

namespace {

template <class Tsvm>
std::unique_ptr<Tbasic_svm> make_solver() {
  return std::make_unique<Tsvm>();
}

// In the order of SOLVER_TYPES.
constexpr std::array solver_makers = {make_solver<Tkernel_rule>,   make_solver<Tleast_squares_svm>,
                                      make_solver<Thinge_2D_svm>,  make_solver<Tquantile_svm>,
                                      make_solver<Texpectile_svm>, make_solver<Ttemplate_svm>};
static_assert(solver_makers.size() == SOLVER_TYPES_MAX);

}  // namespace

Tcv_manager::~Tcv_manager() { flush_info(5, "\nDestroying an object of type Tcv_manager."); }

Tcv_manager::Trun::Trun(Tcv_manager& owner, unsigned mode, Tcv_control control,
                        const Tsvm_solver_control& solver_settings)
    : manager(owner) {
  if (!control.grid_control.has_points()) flush_exit(ERROR_DATA_MISMATCH, "The grid has no points.");
  manager.cv_mode = mode;
  manager.cv_control = std::move(control);
  manager.solver_control = solver_settings;
  manager.grids.clear();
  manager.folds_of_last_run = 0;
}

Tcv_manager::Trun::~Trun() {
  manager.training_kernel.clear();
  manager.validation_kernel.clear();
  manager.solver.reset();
}

// Reserving the solver completes `solver_control`, so it comes before everything that reads those settings.
void Tcv_manager::create_solver() {
  if (solver_control.solver_type >= solver_makers.size())
    flush_exit(ERROR_UNSPECIFIED, "Specified solver type %d is unknown.", solver_control.solver_type);
  solver = solver_makers[solver_control.solver_type]();
  solver->reserve(solver_control, get_parallel_control());
}

// Once for all folds. A selection validates nothing.
void Tcv_manager::reserve_kernels() {
  const Tfold_manager& folds = cv_control.fold_manager;
  Tkernel_control& training = solver_control.training_kernel_control;
  training.same_data_sets = true;
  training.max_row_set_size = training.max_col_set_size = folds.max_train_size();
  training.read_hierarchical_kernel_info_from_file();
  training_kernel.reserve(get_parallel_control(), training);

  const bool validates = cv_mode == CV_TRAIN;
  Tkernel_control& validation = solver_control.validation_kernel_control;
  validation.NNs = 0;
  validation.same_data_sets = false;
  validation.max_row_set_size = validates ? training.max_row_set_size : 0;
  validation.max_col_set_size = validates ? folds.max_val_size() : 0;
  if (validates) validation.read_hierarchical_kernel_info_from_file();
  validation_kernel.reserve(get_parallel_control(), validation);
}

void Tcv_manager::thread_entry() {
  if (cv_mode == CV_TRAIN)
    train_folds();
  else
    for (unsigned fold = 0; fold < grids.size(); fold++) select_on_grid(fold);
}

void Tcv_manager::build_sets(unsigned fold) {
  on_first_thread([&] {
    cv_control.fold_manager.build_train_and_val_set(fold + 1, training_set, validation_set);
    if (cv_mode != CV_TRAIN) validation_set.clear();
  });
}

Tsubset_info Tcv_manager::get_train_set_info(unsigned fold) const {
  if (fold >= folds_of_last_run)
    flush_exit(ERROR_DATA_STRUCTURE,
               "Cannot access ordering information for fold %d since only %d folds are stored in cv_manager", fold,
               folds_of_last_run);
  return cv_control.fold_manager.empty() ? Tsubset_info() : cv_control.fold_manager.get_train_set_info(fold + 1);
}

}  // namespace nimbar
