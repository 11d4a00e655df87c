/*
 * Trains a solver on the grid of every fold. train_all_folds lays out an untrained grid per fold,
 * creates the solver, reserves the kernels and starts the threads. Each thread walks through the
 * folds in train_folds: the sets are built, kernels and solver are loaded, and the search calls
 * back into a Tfold_solver, which writes to the records and solutions of the grid. A selection
 * that retrains shares build_sets and train_on_grid.
 */
#include <array>

#include "cross_validation/cv_manager.h"
#include "cross_validation/grid_search.h"
#include "foundation/console.h"
#include "solvers/expectile_svm.h"
#include "solvers/hinge_2D_svm.h"
#include "solvers/kernel_rule.h"
#include "solvers/least_squares_svm.h"
#include "solvers/quantile_svm.h"
#include "solvers/template_svm.h"

namespace nimbar {

namespace {

// Gives the makers of all solver classes one function type, so that they fit into a table indexed
// by the solver type.
template <class Tsvm>
std::unique_ptr<Tbasic_svm> make_solver() {
  return std::make_unique<Tsvm>();
}

// In the order of SOLVER_TYPES.
constexpr std::array solver_makers = {make_solver<Tkernel_rule>,   make_solver<Tleast_squares_svm>,
                                      make_solver<Thinge_2D_svm>,  make_solver<Tquantile_svm>,
                                      make_solver<Texpectile_svm>, make_solver<Ttemplate_svm>};
// Compares the sizes only. A new solver type also needs its maker at the position of its value.
static_assert(solver_makers.size() == SOLVER_TYPES_MAX);

}  // namespace

// Solves the points of one grid on the fold that the kernels hold; every thread has one. The times of work that serves
// several points go to the first of them.
class Tcv_manager::Tfold_solver final : public Tgrid_search::Tsteps {
 public:
  Tfold_solver(Tcv_manager& owner, Tgrid& fold_grid) : manager(owner), grid(fold_grid) {}

  void begin_gamma(unsigned gamma) override {
    Tsvm_train_val_info& info = grid.record({.gamma = gamma});
    double unused_time = 0.0;
    // Both kernels take the gamma from the record, so that they agree. Times for which the record
    // has no field go to `unused_time`.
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
      // Without this, the hit rates of the next point would include the lookups of this one.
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
  grids.assign(cv_control.fold_manager.folds(), untrained_grid());

  create_solver();
  if (!cv_control.fold_manager.empty()) {
    reserve_kernels();
    start_threads();
  }
  // Has to be read before the grids are moved out. From here on get_train_set_info answers for
  // these folds.
  folds_of_last_run = grids.size();
  return std::move(grids);
}

Tgrid Tcv_manager::untrained_grid() const {
  Tgrid untrained;
  untrained.resize(cv_control.grid_control);
  untrained.holds_trained_solutions = solver_control.keep_solution;
  return untrained;
}

// Reserving the solver completes `solver_control`, so it comes before everything that reads those settings.
void Tcv_manager::create_solver() {
  if (solver_control.solver_type >= solver_makers.size())
    flush_exit(ERROR_UNSPECIFIED, "Specified solver type %d is unknown.", solver_control.solver_type);
  // The check above keeps the index inside the table.
  solver = solver_makers[solver_control.solver_type]();
  solver->reserve(solver_control, get_parallel_control());
}

// Once for all folds. A selection validates nothing.
void Tcv_manager::reserve_kernels() {
  const Tfold_manager& folds = cv_control.fold_manager;
  Tkernel_control& training = solver_control.training_kernel_control;
  training.same_data_sets = true;
  // The training matrix is square and is reserved for the largest fold: if the folds train on 80
  // and 81 samples, it gets 81 rows and 81 columns.
  training.max_row_set_size = training.max_col_set_size = folds.max_train_size();
  training.read_hierarchical_kernel_info_from_file();
  training_kernel.reserve(get_parallel_control(), training);

  const bool validates = cv_mode == CV_TRAIN;
  Tkernel_control& validation = solver_control.validation_kernel_control;
  validation.NNs = 0;
  validation.same_data_sets = false;
  // Rows are training samples and columns validation samples. A selection reserves none, which
  // fits the validation set that build_sets clears for it.
  validation.max_row_set_size = validates ? training.max_row_set_size : 0;
  validation.max_col_set_size = validates ? folds.max_val_size() : 0;
  if (validates) validation.read_hierarchical_kernel_info_from_file();
  validation_kernel.reserve(get_parallel_control(), validation);
}

void Tcv_manager::train_folds() {
  // Each thread has a search of its own, which serves all folds. The first grid can stand for the
  // others, as all start out as copies of one. There is at least one, because no threads start
  // without samples.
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

void Tcv_manager::build_sets(unsigned fold) {
  // The sets are members that the whole team shares, so a single thread fills them.
  on_first_thread([&] {
    cv_control.fold_manager.build_train_and_val_set(fold + 1, training_set, validation_set);
    if (cv_mode != CV_TRAIN) validation_set.clear();
  });
}

void Tcv_manager::train_on_grid(Tgrid& grid, Tgrid_search& search) {
  // Loading happens once per fold, so its times go to the first point of the grid.
  Tsvm_train_val_info& first = grid.record({});
  validation_kernel.load(training_set, validation_set, first.val_pre_build_time, first.val_build_transfer_time);
  training_kernel.load(training_set, training_set, first.train_pre_build_time, first.train_build_transfer_time);
  // The solver gets pointers to the kernels of the manager, which therefore have to outlive its
  // work on the fold.
  solver->load(&training_kernel, &validation_kernel);

  Tfold_solver steps(*this, grid);
  search.search_fold(steps);
}

}  // namespace nimbar
