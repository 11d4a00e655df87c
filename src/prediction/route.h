#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace nimbar {

// Test samples that lie in the same cells of each of the listed tasks. They need the same decision functions, and so
// can be evaluated together.
struct Tparty {
  std::span<const unsigned> tasks;
  std::vector<unsigned> test_samples;
};

// The cells that the samples of a party lie in, task by task, and those decision functions of these cells that have a
// positive weight in the vote. A cell without such a function is left out.
struct Troute {
  struct Tcell {
    // The cell has functions[start] to functions[stop - 1].
    unsigned start;
    unsigned stop;
    int default_vote;  // -1 or +1, for when its folds are tied
  };

  // The cells of tasks[k].
  std::span<const Tcell> cells_of_task(unsigned k) const {
    return {cells.data() + first_cell_of_task[k], cells.data() + first_cell_of_task[k + 1]};
  }

  std::span<const unsigned> tasks;
  std::vector<unsigned> functions;  // positions in the decision-function manager
  std::vector<Tcell> cells;
  std::vector<unsigned> first_cell_of_task;  // ends with the number of cells
};

// The values of the functions of a route on a batch of test samples that share it.
struct Tevaluations {
  // Both are positions: in the functions of the route, and in the batch.
  double value(unsigned function, unsigned sample) const { return values[function * row_length + sample]; }

  std::span<const unsigned> test_samples;
  const double* values;
  std::size_t row_length;
};

}  // namespace nimbar
