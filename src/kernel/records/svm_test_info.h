#pragma once

#include "kernel/records/test_info.h"

namespace nimbar {

// Where the time of testing an SVM goes.
struct Tsvm_test_info : Ttest_times {
  double data_convert_time = 0.0;  // into the node data of a hierarchical kernel
  double SVs_determine_time = 0.0;
  double init_kernels_time = 0.0;
  double pre_kernel_time = 0.0;
  double kernel_time = 0.0;

  // The values that were needed and those that had to be computed, in multiples of `counter_unit`.
  unsigned pre_kernel_candidates = 0;
  unsigned pre_kernel_evaluations = 0;
  unsigned kernel_candidates = 0;
  unsigned kernel_evaluations = 0;
  unsigned counter_unit = 1000;

  double GPU_data_upload_time_2 = 0.0;
  double GPU_misc_upload_time_2 = 0.0;
  double GPU_download_time_2 = 0.0;
  double GPU_pre_kernel_time = 0.0;
  double GPU_full_kernel_time = 0.0;
  double GPU_kernel_time = 0.0;
  double GPU_decision_function_time = 0.0;
  double GPU_gradient_descent_time = 0.0;

  void clear() { *this = {}; }
  double get_comp_GPU_time() const;
  void display(unsigned mode, unsigned level) const;
};

}  // namespace nimbar
