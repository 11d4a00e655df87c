#pragma once

#include <memory>
#include <vector>

#include "cross_validation/boundary_hits.h"
#include "cross_validation/cv_control.h"
#include "cross_validation/grid.h"
#include "foundation/threads/thread_manager_active.h"
#include "kernel/basic_svm.h"
#include "kernel/matrix/kernel.h"

namespace nimbar {

class Tgrid_search;

// What a selection yields for a cell: one entry per fold, or a single one if it selects on the entire training set.
struct Tselection {
  std::vector<Tsvm_solution> solutions;
  std::vector<Tsvm_train_val_info> infos;  // of the retraining, if there was one, with the cross-validated errors
  std::vector<Tgrid> grids;                // the records of the lambda paths that end in the selected points
};

// Cross-validation of one cell after the other. The caller reserves the threads of the manager; its kernels and its
// solver hold threads only during a run, however that ends. The memory of the matrices serves all its runs.
//
// A cell without samples is not trained: its records hold no values and its solutions are empty. Its grids tell no more
// than its settings do, so a selection may be given none for it.
class Tcv_manager : public Tthread_manager_active {
 public:
  ~Tcv_manager() override;

  // Searches the grid on every fold, and returns one grid of results per fold.
  std::vector<Tgrid> train_all_folds(Tcv_control control, const Tsvm_solver_control& solver_settings);

  // Picks the best points of the grids that a training run with the same folds has left, one per fold, or none for a
  // cell without samples.
  Tselection select_all_folds(Tcv_control control, const Tsvm_solver_control& solver_settings,
                              const std::vector<Tgrid>& trained_grids);

  // The positions in the cell of the samples that a fold of the last run trained on. Folds count from 0 here.
  Tsubset_info get_train_set_info(unsigned fold) const;

  // How many folds of the last selection found their best point on each edge of the grid.
  Tboundary_hits boundary_hits;

 private:
  enum CV_MODES : unsigned { CV_TRAIN, CV_SELECT_ON_EACH_FOLD, CV_SELECT_ON_ENTIRE_TRAIN_SET };

  // Hands the manager the settings of a run, and releases its solver and kernels afterwards.
  class Trun {
   public:
    Trun(Tcv_manager& owner, unsigned mode, Tcv_control control, const Tsvm_solver_control& solver_settings);
    ~Trun();
    Trun(const Trun&) = delete;
    Trun& operator=(const Trun&) = delete;

   private:
    Tcv_manager& manager;
  };

  void thread_entry() override;
  bool lines_run_backward() const { return solver_control.lambda_path_mode == LAMBDA_PATH_BACKWARD; }

  // The training path, which a selection also takes where it retrains.
  class Tfold_solver;
  Tgrid untrained_grid() const;
  void create_solver();
  void reserve_kernels();
  void train_folds();
  void build_sets(unsigned fold);
  void train_on_grid(Tgrid& grid, Tgrid_search& search);

  void take_candidates(const std::vector<Tgrid>& trained_grids);
  void choose_points(const std::vector<Tgrid>& trained_grids);
  Tgrid_point resize_grid_for_select(unsigned fold);
  void count_boundary_hits(const Tgrid& grid, Tgrid_point best);
  Tgrid_point end_of_path(const Tgrid& path) const;
  void select_on_grid(unsigned fold);
  void report_choice(unsigned fold) const;
  void retrain(unsigned fold);

  unsigned cv_mode = CV_TRAIN;
  Tcv_control cv_control;
  Tsvm_solver_control solver_control;
  unsigned folds_of_last_run = 0;

  Tkernel validation_kernel;
  Tkernel training_kernel;
  std::unique_ptr<Tbasic_svm> solver;
  Tdataset training_set;
  Tdataset validation_set;

  std::vector<Tgrid> grids;
  std::vector<Tsvm_solution> selected_solutions;
  std::vector<Tsvm_train_val_info> selected_train_val_infos;
  std::vector<bool> needs_retraining;
};

}  // namespace nimbar
