#include "cross_validation/cv_manager.h"
#include "cross_validation/grid_search.h"
#include "foundation/console.h"

namespace nimbar {

// Solves the points of one grid on the fold that the kernels hold; every thread has one. The times of work that serves
// several points go to the first of them.
class Tcv_manager::Tfold_solver final : public Tgrid_search::Tsteps {
 public:
  Tfold_solver(Tcv_manager& owner, Tgrid& fold_grid) : manager(owner), grid(fold_grid) {}

  void begin_gamma(unsigned gamma) override {
    Tsvm_train_val_info& info = grid.record({.gamma = gamma});
    double unused_time = 0.0;
    manager.training_kernel.assign(info.gamma, info.train_build_time, unused_time, info.train_kNN_build_time);
    manager.validation_kernel.assign(info.gamma, info.val_build_time, unused_time, unused_time);
    manager.solver->initialize_new_weight_and_lambda_line(info);
  }

  void begin_line(Tgrid_point first) override { manager.solver->initialize_new_lambda_line(grid.record(first)); }

  double solve(Tgrid_point point) override {
    Tsvm_train_val_info& info = grid.record(point);
    manager.solver->run_solver(info, grid.solution(point));
    if (is_first_thread()) {  // the only one that uses the caches
      manager.training_kernel.get_cache_stats(info.pre_kernel_cache_hit_rate, info.kernel_cache_hit_rate);
      manager.training_kernel.clear_cache_stats();
    }
    return info.val_error;
  }

 private:
  Tcv_manager& manager;
  Tgrid& grid;
};

std::vector<Tgrid> Tcv_manager::train_all_folds(Tcv_control control, const Tsvm_solver_control& solver_settings) {
  const Trun run(*this, CV_TRAIN, std::move(control), solver_settings);
  Tgrid untrained;
  untrained.resize(cv_control.grid_control);
  untrained.holds_trained_solutions = solver_control.keep_solution;
  grids.assign(cv_control.fold_manager.folds(), untrained);

  create_solver();
  if (!cv_control.fold_manager.empty()) {
    reserve_kernels();
    start_threads();
  }
  folds_of_last_run = grids.size();
  return std::move(grids);
}

void Tcv_manager::train_folds() {
  Tgrid_search search(cv_control, grids.front(), lines_run_backward());
  for (unsigned fold = 0; fold < grids.size(); fold++) {
    build_sets(fold);
    if (is_first_thread()) {
      flush_info(3, "\n");
      flush_info(1, "\nFold %d: training set size %d,   validation set size %d.", fold + 1, training_set.size(),
                 validation_set.size());
    }
    train_on_grid(grids[fold], search);
  }
}

void Tcv_manager::train_on_grid(Tgrid& grid, Tgrid_search& search) {
  Tsvm_train_val_info& first = grid.record({});
  validation_kernel.load(training_set, validation_set, first.val_pre_build_time, first.val_build_transfer_time);
  training_kernel.load(training_set, training_set, first.train_pre_build_time, first.train_build_transfer_time);
  solver->load(&training_kernel, &validation_kernel);

  Tfold_solver steps(*this, grid);
  search.search_fold(steps);
}

}  // namespace nimbar
