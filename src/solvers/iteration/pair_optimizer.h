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

// Which of the two kernel rows of a pair are requested.
enum class Trows : unsigned { none = 0, first = 1, second = 2, both = 3 };

constexpr bool has_row(Trows rows, Trows row) {
  return (static_cast<unsigned>(rows) & static_cast<unsigned>(row)) != 0;
}

// Which rows a solver requests at each moment of a step. `apply` and the sweep read the rows of the pair that the
// previous step settled on, so each of them is requested once, either as soon as the best candidate is chosen or once
// the neighbour search is over. The schedule changes no step, only which rows a cache keeps, its hit rate and the time.
struct Trow_schedule {
  // Before each half of the sweep, of the pair whose changes it takes off the gradient.
  Trows before_each_half = Trows::none;
  // Of each candidate pair, whose kernel entry is then read from them rather than by itself.
  Trows per_candidate = Trows::none;
  // Of the best candidate, before the neighbour search, which keeps its first sample.
  Trows once_chosen = Trows::none;
  // Of the next pair, after that search.
  Trows once_settled = Trows::none;

  // Each row of the next pair once, and the two rows of the sweep's pair or of a candidate together or not at all.
  constexpr bool holds_together() const {
    const auto whole = [](Trows rows) { return rows == Trows::none || rows == Trows::both; };
    const auto [early, late] = std::pair(static_cast<unsigned>(once_chosen), static_cast<unsigned>(once_settled));
    return whole(before_each_half) && whole(per_candidate) && (early & late) == 0 &&
           (early | late) == static_cast<unsigned>(Trows::both);
  }
};

// The candidates read their entries by themselves. The first row of the next pair is requested as soon as it is
// chosen: a cached kernel finds the neighbours of a sample as it computes its row. The sweep requests the rows of its
// pair before each half, as two threads would each request them for their own half.
inline constexpr Trow_schedule rows_per_pair{
    .before_each_half = Trows::both, .once_chosen = Trows::first, .once_settled = Trows::second};
// Each candidate requests the rows of its own pair. Those of the next pair follow once the search is over, and the
// sweep reads them.
inline constexpr Trow_schedule rows_per_candidate{.per_candidate = Trows::both, .once_settled = Trows::both};

// The small ways in which the solvers differ.
struct Tsearch_habits {
  // Neighbours are tried only while most of the steps end inside the box.
  bool needs_free_steps = false;
  // The runner-up is paired with the previous first sample before the second, not after. This decides ties.
  bool pairs_runner_up_in_order = false;
  Trow_schedule rows = rows_per_pair;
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
    request_rows(Trows::both, start.winners.best, start.winners.runner_up);
    Tpair_step pair = step_of(start.winners);
    for (unsigned iteration = 0; gap.pd_gap() > stop_eps && !watch.stalls_after(pair, gap); iteration++) {
      const bool searches_neighbours = with_neighbours && neighbours_pay_off(pair, iteration);
      const auto changes = apply(pair);
      const Twinners winners = sweep(pair, changes);
      pair = best_candidate(winners, pair);
      request_rows(schedule.once_chosen, pair);
      if (searches_neighbours) pair = improve_by_neighbours(pair, info);
      request_rows(schedule.once_settled, pair);
      count_iteration(info);
    }
  }

 private:
  static constexpr Tsearch_habits habits = Tdual::habits;
  static constexpr Trow_schedule schedule = habits.rows;
  static_assert(schedule.holds_together());

  // The one place that asks the kernel for rows. Only the two that were requested last are sure to stay valid.
  void request_rows(Trows rows, unsigned first, unsigned second) {
    if (has_row(rows, Trows::first)) kernel_row_1 = kernel.row(first);
    if (has_row(rows, Trows::second)) kernel_row_2 = kernel.row(second);
  }
  void request_rows(Trows rows, const Tpair_step& pair) { request_rows(rows, pair.first, pair.second); }

  double weighted_sum_of(const Tpadded_array& values) const {
    return vector_loops().dot(state.coefficients.data(), values.data(), padded_length(size));
  }

  // The step of the two winners, whose rows are at hand.
  Tpair_step step_of(const Twinners& winners) {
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

  // Takes the changes of the pair off the gradient, sums up the slack, and returns the winners.
  Twinners sweep(const Tpair_step& pair, std::pair<double, double> changes) {
    return sweep_halves(changes, [&] { request_rows(schedule.before_each_half, pair); });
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
    if (schedule.per_candidate == Trows::none) return kernel.entry(at_hand, other);
    request_rows(schedule.per_candidate, first, second);
    return (at_hand == first ? kernel_row_1 : kernel_row_2)[other];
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
    return take_best_step();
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
