#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace nimbar {

// Who votes on a test sample: the cells of all tasks that hold it, and their decision functions of positive weight.
// A cell without such a function is left out.
struct Troute {
  struct Tcell {
    // Its part of `functions`.
    unsigned start;
    unsigned stop;
    int default_vote;  // -1 or +1, for when its folds are tied
  };

  std::span<const Tcell> cells_of_task(unsigned task) const {
    return {cells.data() + first_cell_of_task[task], cells.data() + first_cell_of_task[task + 1]};
  }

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
