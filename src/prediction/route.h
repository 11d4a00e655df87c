#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace nimbar {

// Test samples that go to the same cells in each of these tasks.
struct Tparty {
  std::span<const unsigned> tasks;
  std::vector<unsigned> test_samples;
};

// Who votes on a party: the cells that hold it, and their decision functions of positive weight. A cell without such a
// function is left out.
struct Troute {
  struct Tcell {
    // Its part of `functions`.
    unsigned start;
    unsigned stop;
    int default_vote;  // -1 or +1, for when its folds are tied
  };

  // Of tasks[k].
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
