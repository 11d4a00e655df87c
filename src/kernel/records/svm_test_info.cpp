/*
 * Prints where the time of a test went, as paragraphs of labelled seconds. display shows the
 * totals and the overheads first, and then either a CPU or a GPU breakdown, depending on whether
 * any GPU computing time was recorded. The sums that the paragraphs return serve to work out the
 * time that no entry of the CPU breakdown explains.
 */
#include "kernel/records/svm_test_info.h"

#include <initializer_list>

#include "foundation/console.h"

namespace nimbar {

namespace {

struct Ttime_line {
  const char* name;
  double seconds;
};

// Returns the sum of the times.
double display_paragraph(unsigned level, std::initializer_list<Ttime_line> lines) {
  double sum = 0.0;
  // Each line begins with its own line break, so this extra one sets the paragraph off with an
  // empty line.
  flush_info(level, "\n");
  for (const Ttime_line& line : lines) {
    flush_info(level, "\n%-27s %3.4f", line.name, line.seconds);
    sum += line.seconds;
  }
  return sum;
}

void display_CPU_breakdown(const Tsvm_test_info& info, double time_left, unsigned level) {
  // The caller has already taken off the overheads. With a test time of 10 and overheads of 2,
  // time_left starts at 8; if the four times here add up to 7, then 1 is shown as unaccounted.
  time_left -= display_paragraph(level, {{"Init kernels time", info.init_kernels_time},
                                         {"Pre_kernel time", info.pre_kernel_time},
                                         {"Kernel time", info.kernel_time},
                                         {"Decision function time", info.decision_function_time}});
  display_paragraph(level, {{"Unaccounted time", time_left}});

  // The counters are already in multiples of counter_unit, which is 1000 by default, so a counter
  // of 25 prints as 25 K.
  flush_info(level, "\n\nPre_kernel candidates       %u K", info.pre_kernel_candidates);
  flush_info(level, "\nPre_kernel evaluations      %u K", info.pre_kernel_evaluations);
  flush_info(level, "\nKernel candidates           %u K", info.kernel_candidates);
  flush_info(level, "\nKernel evaluations          %u K\n", info.kernel_evaluations);
}

void display_GPU_breakdown(const Tsvm_test_info& info, unsigned level) {
  display_paragraph(level, {{"GPU data upload time", info.GPU_data_upload_time_2},
                            {"GPU misc upload time", info.GPU_misc_upload_time_2},
                            {"GPU download time", info.GPU_download_time_2}});
  display_paragraph(level, {{"GPU pre kernel time", info.GPU_pre_kernel_time},
                            {"GPU full kernel time", info.GPU_full_kernel_time},
                            {"GPU kernel time", info.GPU_kernel_time},
                            {"GPU decision function time", info.GPU_decision_function_time}});
  flush_info(level, "\n");
  // The line break above has already ended the paragraph, so this text starts without one. Its
  // spaces are set by hand to reach the same column as the padded labels.
  if (info.GPU_gradient_descent_time > 0.0)
    flush_info(level, "GPU gradient descent time   %3.4f\n", info.GPU_gradient_descent_time);
}

}  // namespace

double Tsvm_test_info::get_comp_GPU_time() const {
  return GPU_decision_function_time + GPU_pre_kernel_time + GPU_full_kernel_time + GPU_kernel_time +
         GPU_gradient_descent_time;
}

void Tsvm_test_info::display(unsigned /*mode*/, unsigned level) const {
  display_paragraph(level, {{"Full test time", full_test_time},
                            {"Test time", test_time},
                            {"GPU full time", get_mem_GPU_time() + get_comp_GPU_time()}});
  const double overhead = display_paragraph(level, {{"Thread overhead time", thread_overhead_time},
                                                    {"Data cell assign time", data_cell_assign_time},
                                                    {"SVs determine time", SVs_determine_time},
                                                    {"Misc data prep time", misc_data_prep_time},
                                                    {"Data convert time", data_convert_time},
                                                    {"Prediction combination time", prediction_combination_time},
                                                    {"Error computation time", error_computation_time}});
  // The GPU times start at exactly 0.0, so the comparison needs no tolerance: the sum stays 0.0
  // while none of them is set.
  if (get_comp_GPU_time() == 0.0)
    display_CPU_breakdown(*this, test_time - overhead, level);
  else
    display_GPU_breakdown(*this, level);
}

}  // namespace nimbar
