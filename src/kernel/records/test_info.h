#pragma once

#include <cstdint>
#include <vector>

namespace nimbar {

// What all records of a test run hold. Times are in seconds; those of GPUs stay 0.
struct Ttest_times {
  std::vector<double> errors;
  double test_time = 0.0;       // of the prediction runs
  double full_test_time = 0.0;  // of the whole call
  double thread_overhead_time = 0.0;
  double misc_data_prep_time = 0.0;
  double data_cell_assign_time = 0.0;
  double prediction_combination_time = 0.0;
  double error_computation_time = 0.0;
  double decision_function_time = 0.0;
  double GPU_data_upload_time = 0.0;
  double GPU_misc_upload_time = 0.0;
  double GPU_download_time = 0.0;

  double get_mem_GPU_time() const { return GPU_data_upload_time + GPU_misc_upload_time + GPU_download_time; }
};

struct Ttest_info : Ttest_times {
  double GPU_evaluation_time = 0.0;

  void clear() { *this = {}; }
  double get_comp_GPU_time() const { return GPU_evaluation_time; }
  void display(unsigned mode, unsigned level) const;
};

// There is no GPU work to time.
struct Tcuda_timer {
  std::uint64_t ticks = 0;

  void clear() { ticks = 0; }
};

}  // namespace nimbar
