#pragma once

#include <string>

#include "cross_validation/fold_control.h"
#include "cross_validation/grid_control.h"
#include "cross_validation/working_set_control.h"
#include "foundation/threads/parallel_control.h"
#include "kernel/settings/solver_control.h"

namespace nimbar {

// The settings of a training run. An empty name means that the file is not written.
struct Ttrain_control {
  Tgrid_control grid_control{};
  Tfold_control fold_control{};
  Tworking_set_control working_set_control{};
  Tparallel_control parallel_control{};
  Tsvm_solver_control solver_control{};

  bool full_search = true;  // or else an adaptive one, within the next two limits
  unsigned max_number_of_increases = 3;
  int max_number_of_worse_gammas = 3;

  bool scale_data = false;                  // map every coordinate onto [0, 1] first
  bool store_logs_internally = false;       // keep grids and folds in memory for a selection
  bool store_solutions_internally = false;  // and with them the solution of every grid point

  std::string log_train_filename{};
  std::string aux_filename{};  // without it the train log and the train solution file are not written either
  std::string sol_train_filename{};
  std::string summary_log_filename{};
};

}  // namespace nimbar
