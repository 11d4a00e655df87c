/*
 * Prints the times of a test run to the console at the level the caller gives, from the whole call
 * down to the single GPU steps; the mode changes nothing here.
 */
#include "kernel/records/test_info.h"

#include "foundation/console.h"

namespace nimbar {

void Ttest_info::display(unsigned /*mode*/, unsigned level) const {
  flush_info(level, "\n\nFull test time          %3.4f", full_test_time);
  flush_info(level, "\nTest time               %3.4f", test_time);

  flush_info(level, "\n\nDecision function time  %3.4f", decision_function_time);
  flush_info(level, "\nError computation time  %3.4f", error_computation_time);
  // The sum of the four times that follow: three transfers and the evaluation.
  flush_info(level, "\nGPU full time           %3.4f", get_mem_GPU_time() + get_comp_GPU_time());

  flush_info(level, "\n\nGPU data upload time    %3.4f", GPU_data_upload_time);
  flush_info(level, "\nGPU misc upload time    %3.4f", GPU_misc_upload_time);
  flush_info(level, "\nGPU download time       %3.4f", GPU_download_time);
  flush_info(level, "\nGPU evaluation time     %3.4f", GPU_evaluation_time);
}

}  // namespace nimbar
