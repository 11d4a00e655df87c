// The test samples of a batch lie side by side in the lanes of the vector loops. A row holds one number for each of
// them: its pre-kernel value (usually the squared distance) to one support vector, one kernel value, or the value of
// one function. No sum runs across the lanes, so the value of a sample does not depend on which others are in its
// batch.

#include <algorithm>

#include "foundation/console.h"
#include "foundation/data/distances.h"
#include "foundation/simd/vector_loops.h"
#include "foundation/stopwatch.h"
#include "kernel/settings/loss_control.h"
#include "prediction/evaluation_plan.h"
#include "prediction/svm_decision_function_manager.h"

namespace nimbar {

namespace {

// A batch is read again for every support vector, so it should fit into the first-level cache. Below the shortest
// length the calls of the loops would cost more than the cache saves.
unsigned batch_length_for(unsigned dim) {
  constexpr unsigned cached_coordinates = 4096;
  constexpr unsigned shortest = 64;
  return shortest * std::clamp(cached_coordinates / shortest / std::max(dim, 1U), 1U, 4U);
}

// Support vectors are taken in tiles of this many pre-kernel values, which stay in the cache until they are used.
constexpr unsigned tile_entries = 4096;

// Rows of one length, in memory that is reused.
class Trows {
 public:
  void reshape(std::size_t rows, std::size_t new_row_length) {
    row_length = new_row_length;
    if (entries.size() < rows * row_length) entries = Tpadded_array(std::max(rows * row_length, 2 * entries.size()));
  }
  double* operator[](std::size_t row) { return entries.data() + row * row_length; }

 private:
  Tpadded_array entries;
  std::size_t row_length = 0;
};

}  // namespace

// The work and the memory of one thread.
class Tsvm_decision_function_manager::Tevaluator {
 public:
  explicit Tevaluator(const Tsvm_decision_function_manager& owner) : manager(owner), plan(owner.training_set.size()) {}

  void follow(const Troute& route) {
    const Tstopwatch watch(costs.plan_time);
    functions = route.functions;
    plan.make(functions, manager.decision_functions, manager.gamma_index);
  }

  // The result is valid until the next call.
  Tevaluations evaluate(std::span<const unsigned> test_samples) {
    load(test_samples);
    const unsigned SVs = plan.SVs().size();
    const unsigned tile_size = tile_entries / row_length;
    for (unsigned start = 0; start < SVs; start += tile_size) {
      const unsigned stop = std::min(start + tile_size, SVs);
      compute_pre_kernel_rows(start, stop);
      compute_kernel_rows(start, stop);
      add_terms(plan.first_value_of(start), plan.first_value_of(stop));
    }
    clip();

    costs.candidates += batch.size() * plan.number_of_terms();
    costs.pre_kernel_evaluations += batch.size() * SVs;
    costs.kernel_evaluations += batch.size() * plan.number_of_values();
    return {batch, evaluations[0], row_length};
  }

  Tcosts costs;

 private:
  void load(std::span<const unsigned> test_samples) {
    const Tstopwatch watch(costs.plan_time);
    batch = test_samples;
    row_length = padded_length(batch.size());
    if (!hierarchical) blocks = Tsample_blocks(manager.test_set.subset({batch.begin(), batch.end()}));

    evaluations.reshape(functions.size(), row_length);
    for (unsigned f = 0; f < functions.size(); f++)
      std::fill_n(evaluations[f], row_length, manager.decision_functions[functions[f]].offset);
  }

  void compute_pre_kernel_rows(unsigned start, unsigned stop) {
    const Tstopwatch watch(costs.pre_kernel_time);
    pre_kernel_rows.reshape(stop - start, row_length);
    for (unsigned s = start; s < stop; s++) compute_pre_kernel_row(plan.SVs()[s], pre_kernel_rows[s - start]);
  }

  void compute_pre_kernel_row(unsigned SV, double* row) const {
    if (!hierarchical) return blocks.squared_distances(manager.training_set[SV], row);
    for (unsigned k = 0; k < batch.size(); k++)
      row[k] = hierarchical_pre_kernel_function(hierarchical_weight_sum, manager.kernel_control.hierarchical_weights,
                                                manager.hierarchical_test_sets[batch[k]],
                                                manager.hierarchical_training_sets[SV]);
  }

  void compute_kernel_rows(unsigned start, unsigned stop) {
    const Tstopwatch watch(costs.kernel_time);
    const std::size_t first = plan.first_value_of(start);
    kernel_rows.reshape(plan.first_value_of(stop) - first, row_length);
    for (unsigned s = start; s < stop; s++)
      for (std::size_t value = plan.first_value_of(s); value < plan.first_value_of(s + 1); value++)
        manager.kernels[plan.kernel_of(value)].apply(pre_kernel_rows[s - start], row_length,
                                                     kernel_rows[value - first]);
  }

  void add_terms(std::size_t first_value, std::size_t stop_value) {
    const Tstopwatch watch(costs.decision_function_time);
    const auto add_scaled = vector_loops().add_scaled;
    for (std::size_t value = first_value; value < stop_value; value++) {
      for (const Tevaluation_plan::Tterm& term : plan.terms_of(value)) {
        const Tscaled_row row{kernel_rows[value - first_value], term.coefficient};
        add_scaled(&row, 1, row_length, evaluations[term.function]);
      }
    }
  }

  void clip() {
    for (unsigned f = 0; f < functions.size(); f++) {
      const double bound = manager.decision_functions[functions[f]].clipp_value;
      for (double& value : std::span(evaluations[f], batch.size())) value = clipped(value, bound);
    }
  }

  const Tsvm_decision_function_manager& manager;
  const bool hierarchical = manager.kernel_control.is_hierarchical_kernel();
  const double hierarchical_weight_sum = manager.kernel_control.get_hierarchical_weight_square_sum();

  std::span<const unsigned> functions;
  Tevaluation_plan plan;

  std::span<const unsigned> batch;
  Tsample_blocks blocks;
  std::size_t row_length = 0;
  Trows pre_kernel_rows;
  Trows kernel_rows;
  Trows evaluations;
};

void Tsvm_decision_function_manager::make_evaluations(const std::vector<Tparty>& parties) {
  flush_info(2, "\nThread %d is computing decision functions on the test data chunk of size %d.", thread_id(),
             get_thread_chunk(test_set.size()).length);

  Tevaluator evaluator(*this);
  Troute route;
  for (const Tparty& party : parties) {
    find_route(party, route);
    evaluator.follow(route);
    const std::span<const unsigned> group = party.test_samples;
    const std::size_t batch_length = batch_length_for(test_set[group.front()].dim());
    for (std::size_t start = 0; start < group.size(); start += batch_length) {
      const std::span<const unsigned> batch = group.subspan(start, std::min(batch_length, group.size() - start));
      convert_evaluations_to_predictions(route, evaluator.evaluate(batch));
    }
  }

  costs_of_threads[thread_id()] = evaluator.costs;
  lazy_sync_threads();
  if (is_first_thread()) add_up_costs();
}

}  // namespace nimbar
