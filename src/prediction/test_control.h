#pragma once

#include <string>

#include "foundation/io/run_files.h"
#include "foundation/threads/parallel_control.h"
#include "kernel/settings/loss_control.h"
#include "prediction/vote_control.h"

namespace nimbar {

// The settings of a test.
struct Ttest_control {
  // The files that the run reads and writes by the names below; the training and the test data are not among them.
  Trun_files files() const { return {.inputs = {sol_filename}, .outputs = {summary_log_filename}}; }

  Tvote_control vote_control{};
  Tloss_control loss_control{};
  Tparallel_control parallel_control{};

  unsigned max_test_chunk_memory_in_MB = 2048;

  std::string sol_filename{};       // empty: the decision functions in memory are tested
  std::string log_test_filename{};  // for the caller; the library does not write it
  std::string summary_log_filename{};
};

}  // namespace nimbar
