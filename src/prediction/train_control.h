#pragma once

#include <string>

#include "cross_validation/fold_control.h"
#include "cross_validation/grid_control.h"
#include "cross_validation/working_set_control.h"
#include "foundation/io/run_files.h"
#include "foundation/threads/parallel_control.h"
#include "kernel/settings/solver_control.h"

namespace nimbar {

// The settings of a training run. An empty name means that the file is not written.
struct Ttrain_control {
  // The files that the run reads and writes by the names below; the training data is not among them.
  Trun_files files() const {
    const Tkernel_control& training = solver_control.training_kernel_control;
    const Tkernel_control& validation = solver_control.validation_kernel_control;
    Trun_files files{
        .inputs = {training.hierarchical_kernel_info_read_filename, validation.hierarchical_kernel_info_read_filename},
        .outputs = {summary_log_filename, training.hierarchical_kernel_info_write_filename}};
    // The two kernels share one hierarchy, and may name one file for it.
    if (validation.hierarchical_kernel_info_write_filename != training.hierarchical_kernel_info_write_filename)
      files.outputs.push_back(validation.hierarchical_kernel_info_write_filename);
    if (!aux_filename.empty())
      files.outputs.insert(files.outputs.end(), {aux_filename, log_train_filename, sol_train_filename});
    return files;
  }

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
