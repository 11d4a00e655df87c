#pragma once

#include <algorithm>
#include <optional>

#include "foundation/threads/thread_manager_base.h"
#include "samples.h"

namespace nimbar::bench {

struct Toptions {
  // The number of samples that stands for the given one.
  unsigned sized(unsigned samples) const { return std::max(static_cast<unsigned>(samples * size_factor), 20U); }
  // The first samples of the data file, if there is one.
  Tsamples classes(unsigned size, unsigned generated_classes) const {
    return data ? data->rows(0, size) : class_samples(size, generated_classes);
  }

  double size_factor = 1.0;
  unsigned repetitions = 3;
  unsigned threads = 1;  // where a row does not compare teams
  unsigned cores = Tthread_manager_base::number_of_physical_cores();
  std::optional<Tsamples> data;
};

// Each measures and reports one row of the table in main.cpp.
void measure_sweeps(const Toptions& options);
void measure_assign(const Toptions& options);

void measure_search(const Toptions& options);
void measure_classification_cells(const Toptions& options);
void measure_regression_cells(const Toptions& options);
void measure_cell_memory(const Toptions& options);
void measure_empty_cells(const Toptions& options);
void measure_second_training(const Toptions& options);
void measure_tasks(const Toptions& options);
void measure_processes(const Toptions& options);
void measure_busy_machine(const Toptions& options);

void measure_test(const Toptions& options);
void measure_test_in_cells(const Toptions& options);

void measure_reading(const Toptions& options);

}  // namespace nimbar::bench
