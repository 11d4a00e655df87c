#pragma once

// The iteration of the hinge, quantile, least-squares and expectile solvers. Each maximises a dual
//
//     sum(alpha * label) - alpha' K alpha / 2 - sum(penalty(alpha)),
//
// possibly within a box, by exact steps on two coefficients at a time. Relies on K(i, i) = 1. It keeps
//
//     gradient = label - K alpha    and    norm_etc = sum(alpha * gradient - penalty(alpha)),
//
// and the duality gap is the slack minus norm_etc. The slack is the loss term of the primal problem: the sum of the
// training losses, times C.
//
// After each step a sweep over the samples updates the gradient and the slack, and finds a winner in each half of
// them: the coefficient that would gain most on its own. The next pair is the best one among the two winners and the
// previous pair, or else its first sample with one of that sample's nearest neighbours. When the kernel rows of the
// pairs are requested is a habit of the solver; it changes no step.

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <span>
#include <utility>

#include "foundation/console.h"
#include "kernel/matrix/kernel.h"
#include "kernel/records/svm_train_val_info.h"
#include "solvers/iteration/pair_steps.h"
#include "solvers/iteration/sweeps.h"

namespace nimbar {

// The small ways in which the solvers differ.
struct Tsearch_habits {
  // Neighbours are tried only while most of the steps end inside the box.
  bool needs_free_steps = false;
  // The runner-up is paired with the previous first sample before the second, not after. This decides ties.
  bool pairs_runner_up_in_order = false;
  // Kernel rows are requested for every candidate pair, and not again for the sweep. This changes no step, only which
  // rows a cache keeps and its hit rate.
  bool asks_rows_per_candidate = false;
};

template <class Tdual>
concept two_coordinate_dual = requires(const Tdual dual, Tsweep sweep, Tcandidates candidates, double value) {
  { Tdual::habits } -> std::convertible_to<Tsearch_habits>;
  { dual.sweep(sweep) } -> std::same_as<Tsweep_result>;
  { dual.best_step(candidates) } -> std::same_as<Tpair_step>;
  { dual.penalty(value) } -> std::same_as<double>;
};

struct Tdual_state {
  Tpadded_array& coefficients;
  Tpadded_array& gradient;
  const Tpadded_array& labels;
};

// The coefficient of each half of the samples that would gain most on its own, the better one first.
struct Twinners {
  unsigned best = 0;
  unsigned runner_up = 0;
};

struct Tgap_terms {
  double norm_etc = 0.0;
  double slack_sum = 0.0;

  double pd_gap() const { return slack_sum - norm_etc; }
};

// What the iteration starts from: the gap terms, and the winners of the sweep that summed the slack.
struct Titeration_start {
  Tgap_terms gap;
  Twinners winners;
};

// Tells when double precision has no more to give: for many steps the dual has not risen, and the gap has not come
// below its lowest value so far, by a rounding error's worth of their size. With a small lambda the last steps gain far
// less than the rounding of the dual, while the gap, whose slack is C times the losses, still moves by much more than
// its own. It may also swing up and down without end, so only a new lowest gap counts. A slow problem can rest long
// between such steps, so the patience grows with the steps that it took to get here.
//
// Where the kernel matrix is nearly singular, the dual can rise steadily for about C steps per sample. With a huge C
// nobody would see the end of that, so it is an error.
class Tstall_watch {
 public:
  Tstall_watch(unsigned samples, double dual_at_start)
      : least_patience(samples + 100), most_steps(samples * std::uint64_t{1000000}), dual(dual_at_start) {}

  bool stalls_after(const Tpair_step& step, const Tgap_terms& gap) {
    if (steps == most_steps)
      flush_exit(ERROR_DATA_MISMATCH,
                 "The solver has not converged in a million steps per sample: lambda is too small.");
    const double magnitude = std::abs(dual) + gap.slack_sum + std::abs(gap.norm_etc);
    // Huge coefficients seem to gain much by a change in their last bits.
    const double last_bits = 16 * DBL_EPSILON * std::max(std::abs(step.first_value), std::abs(step.second_value));
    const bool dual_rises = magnitude + step.gain > magnitude && step.gain > last_bits * last_bits;
    const bool gap_falls = magnitude + (lowest_gap - gap.pd_gap()) > magnitude;
    lowest_gap = std::min(lowest_gap, gap.pd_gap());
    if (dual_rises || gap_falls) last_progress = steps;
    dual += step.gain;
    return ++steps - last_progress > least_patience + last_progress / 2;
  }

 private:
  std::uint64_t least_patience;
  std::uint64_t most_steps;
  std::uint64_t steps = 0;
  std::uint64_t last_progress = 0;
  double dual;  // only its size matters
  double lowest_gap = INFINITY;
};

template <two_coordinate_dual Tdual>
class Tpair_optimizer {
 public:
  Tpair_optimizer(const Tdual& problem, Tdual_state arrays, Tkernel& training_kernel)
      : dual(problem), state(arrays), kernel(training_kernel), size(arrays.coefficients.size()) {}

  // The gap terms of the coefficients and the gradient as they are, summed up from scratch, and the winners.
  Titeration_start compute_gap_from_scratch() {
    gap.norm_etc = weighted_sum_of(state.gradient);
    for (const double coefficient : state.coefficients) gap.norm_etc -= dual.penalty(coefficient);
    kernel_row_1 = kernel_row_2 = state.labels.data();  // any finite values, as nothing has changed
    const Twinners winners = sweep_halves({0.0, 0.0}, [] {});
    return {gap, winners};
  }

  // Needs more than one block of samples, so that both halves have some. Counts into the record.
  void run(const Titeration_start& start, double stop_eps, bool with_neighbours, Tsvm_train_val_info& info) {
    gap = start.gap;
    if (!(gap.pd_gap() > stop_eps)) return;

    Tstall_watch watch(size, (weighted_sum_of(state.labels) + gap.norm_etc) / 2);
    Tpair_step pair = first_pair(start.winners);
    for (unsigned iteration = 0; gap.pd_gap() > stop_eps && !watch.stalls_after(pair, gap); iteration++) {
      const bool searches_neighbours = with_neighbours && neighbours_pay_off(pair, iteration);
      const auto changes = apply(pair);
      const Twinners winners = sweep(pair, changes);
      pair = best_candidate(winners, pair);
      if (searches_neighbours) pair = improve_by_neighbours(pair, info);
      settle(pair);
      count_iteration(info);
    }
  }

 private:
  static constexpr Tsearch_habits habits = Tdual::habits;
  static constexpr bool rows_per_candidate = habits.asks_rows_per_candidate;

  void request_rows(unsigned first, unsigned second) {
    kernel_row_1 = kernel.row(first);
    kernel_row_2 = kernel.row(second);
  }

  double weighted_sum_of(const Tpadded_array& values) const {
    return vector_loops().dot(state.coefficients.data(), values.data(), padded_length(size));
  }

  Tpair_step first_pair(const Twinners& winners) {
    request_rows(winners.best, winners.runner_up);
    candidates.pairs[candidates.count++] = {winners.best, winners.runner_up, kernel_row_1[winners.runner_up]};
    return take_best_step();
  }

  // Returns the changes of the two coefficients. The gradient is left to the sweep.
  std::pair<double, double> apply(const Tpair_step& pair) {
    const double first_change = move(pair.first, pair.first_value);
    const double second_change = move(pair.second, pair.second_value);
    gap.norm_etc -= 2.0 * first_change * second_change * kernel_row_1[pair.second];
    return {first_change, second_change};
  }

  double move(unsigned i, double value) {
    const double old_value = std::exchange(state.coefficients[i], value);
    const double change = value - old_value;
    gap.norm_etc += change * (2.0 * state.gradient[i] - state.labels[i] - change);
    gap.norm_etc -= dual.penalty(value) - dual.penalty(old_value);
    return change;
  }

  // Takes the changes of the pair off the gradient, sums up the slack, and returns the winners. Where the candidates
  // read single entries, the rows of the pair are requested before each half, as two threads would each request them
  // for their own half; otherwise those that `settle` requested are at hand.
  Twinners sweep(const Tpair_step& pair, std::pair<double, double> changes) {
    return sweep_halves(changes, [&] {
      if constexpr (!rows_per_candidate) request_rows(pair.first, pair.second);
    });
  }

  template <class Tbefore_half>
  Twinners sweep_halves(std::pair<double, double> changes, Tbefore_half before_half) {
    const auto sweep_half = [&](unsigned start, unsigned stop) {
      before_half();
      return dual.sweep({kernel_row_1, changes.first, kernel_row_2, changes.second, state.gradient.data(),
                         state.coefficients.data(), start, stop});
    };
    const unsigned middle = padded_length(divided_upwards(size, 2));
    const Tsweep_result low = sweep_half(0, middle);
    const Tsweep_result high = sweep_half(middle, padded_length(size));
    gap.slack_sum = low.slack + high.slack;
    return high.gain > low.gain ? Twinners{high.winner, low.winner} : Twinners{low.winner, high.winner};
  }

  // Adds a candidate. A sample paired with itself is left out: it gains no more than in the pair of the two winners.
  void propose(unsigned first, unsigned second, unsigned at_hand) {
    const double entry = entry_of(first, second, at_hand);
    if (first != second) candidates.pairs[candidates.count++] = {first, second, entry};
  }

  // `at_hand` is the one of the two samples whose kernel row is more likely in the processor's cache, and the entry is
  // read from there, or from its row where the candidates request rows of their own.
  double entry_of(unsigned first, unsigned second, unsigned at_hand) {
    const unsigned other = at_hand == first ? second : first;
    if constexpr (rows_per_candidate) {
      request_rows(first, second);
      return (at_hand == first ? kernel_row_1 : kernel_row_2)[other];
    } else {
      return kernel.entry(at_hand, other);
    }
  }

  Tpair_step take_best_step() {
    const Tpair_step step = dual.best_step(candidates);
    candidates.count = 0;
    return step;
  }

  // The best of the pairs that the winners form with each other and with the previous pair.
  Tpair_step best_candidate(const Twinners& winners, const Tpair_step& previous) {
    const auto [early, late] = habits.pairs_runner_up_in_order ? std::pair(previous.first, previous.second)
                                                               : std::pair(previous.second, previous.first);
    propose(winners.best, winners.runner_up, winners.best);
    propose(winners.best, previous.first, previous.first);
    propose(winners.best, previous.second, previous.second);
    propose(winners.runner_up, early, early);
    propose(winners.runner_up, late, late);
    const Tpair_step choice = take_best_step();
    // Where the candidates read single entries, the first row comes with the choice: the neighbour search keeps the
    // first sample, and reads the neighbours that are found along with its row.
    if constexpr (!rows_per_candidate) kernel_row_1 = kernel.row(choice.first);
    return choice;
  }

  // Always, unless the solver needs free steps. Then it is decided every ten steps: more than 14 of their 20
  // coefficients must have ended strictly inside the box.
  bool neighbours_pay_off(const Tpair_step& step, unsigned iteration) {
    if constexpr (habits.needs_free_steps) {
      free_update_count += dual.is_free(step.first, step.first_value) + dual.is_free(step.second, step.second_value);
      if (iteration % 10 == 0) NN_search_active = std::exchange(free_update_count, 0) > 14;
    }
    return NN_search_active;
  }

  Tpair_step improve_by_neighbours(const Tpair_step& step, Tsvm_train_val_info& info) {
    Tpair_step choice = step;
    const std::span<const unsigned> neighbours = kernel.get_kNNs(step.first);
    for (const unsigned& neighbour : neighbours) {
      propose(step.first, neighbour, step.first);
      if (candidates.count < Tcandidates::capacity && &neighbour != &neighbours.back()) continue;
      if (const Tpair_step rival = take_best_step(); rival.gain > choice.gain) choice = rival;
    }
    info.tries_2D++;
    info.hits_2D += choice.gain > step.gain;
    return choice;
  }

  // Requests the rows of the next pair, which `apply` and the sweep read: both where the candidates requested rows of
  // their own, else only the second, as the first came with the choice.
  void settle(const Tpair_step& pair) {
    if constexpr (rows_per_candidate) kernel_row_1 = kernel.row(pair.first);
    kernel_row_2 = kernel.row(pair.second);
  }

  static void count_iteration(Tsvm_train_val_info& info) {
    info.train_iterations += info.train_iterations < INT_MAX;
    info.train_updates += 2;
  }

  const Tdual dual;
  const Tdual_state state;
  Tkernel& kernel;
  const unsigned size;

  Tgap_terms gap;
  Tcandidates candidates{state.coefficients.data(), state.gradient.data()};
  const double* kernel_row_1 = nullptr;  // of the two indices of the current pair
  const double* kernel_row_2 = nullptr;
  bool NN_search_active = !habits.needs_free_steps;
  unsigned free_update_count = 0;
};

}  // namespace nimbar
