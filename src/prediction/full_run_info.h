#pragma once

#include <string>
#include <vector>

#include "cross_validation/boundary_hits.h"

namespace nimbar {

// What an SVM object has done since its data were loaded. Times are in seconds. Fields that are marked as sums grow
// with every call; the others describe the last one.
struct Tfull_run_info {
  void clear() { *this = {}; }

  // The four paragraphs of the summary log.
  std::string displaystring_pre_train() const;
  std::string displaystring_post_train() const;
  std::string displaystring_post_select() const;
  std::string displaystring_post_test() const;

  unsigned data_dim = 0;
  unsigned number_of_labels = 0;  // 0 unless the data are classification data
  unsigned training_set_size = 0;
  unsigned test_set_size = 0;

  unsigned number_of_tasks = 0;
  unsigned total_number_of_cells = 0;
  std::vector<unsigned> number_of_cells_per_task{};

  Tboundary_hits boundary_hits{};  // sums of the folds whose selected value lay on the edge of its grid

  double train_time = 0.0;
  double train_full_time = 0.0;
  double train_partition_time = 0.0;    // a sum
  double train_cell_assign_time = 0.0;  // a sum
  double train_kernel_time = 0.0;
  double train_solver_time = 0.0;
  double train_validation_time = 0.0;

  double select_time = 0.0;
  double select_full_time = 0.0;
  double select_cell_assign_time = 0.0;  // a sum
  double select_kernel_time = 0.0;
  double select_solver_time = 0.0;

  std::vector<double> test_errors{};  // one per prediction slot, test after test
  double test_time = 0.0;
  double test_full_time = 0.0;
  double test_cell_assign_time = 0.0;
  double test_kernel_time = 0.0;
  double test_eval_time = 0.0;
  double test_misc_time = 0.0;
};

}  // namespace nimbar
