/*
 * Maximises the least squares dual by handing a small description of it to the inherited
 * iteration. The offset is settled first: prepare_fold centres the labels on their mean, and the
 * solver then works with what is left of them. The description is built anew from the current C
 * for each start and each solve, so it cannot go stale when C changes.
 */
#include "solvers/least_squares_svm.h"

#include <algorithm>

#include "foundation/data/moments.h"
#include "foundation/stopwatch.h"
#include "solvers/start_methods.h"

namespace nimbar {

namespace {

class Tleast_squares_dual {
 public:
  static constexpr Tsearch_habits habits{};

  Tleast_squares_dual(double C, Tclipping slack_clipping) : loss{C, 0.5 / C}, clipping(slack_clipping) {}

  Tsweep_result sweep(const Tsweep& pass) const { return sweeps().least_squares(pass, loss, clipping); }
  // This is alpha^2 / (4 C): with C = 2 the curvature is 0.25, and alpha = 2 costs 0.5.
  double penalty(double alpha) const { return 0.5 * loss.curvature * alpha * alpha; }
  Tpair_step best_step(const Tcandidates& pairs) const { return pair_steps().least_squares(pairs, loss.curvature); }

 private:
  Tsquare_loss loss;
  Tclipping clipping;
};

}  // namespace

void Tleast_squares_svm::reserve(Tsvm_solver_control& control, const Tparallel_control& parallel) {
  control.training_kernel_control.include_labels = false;
  resolve_start_methods(control, "Least squares solver", SOLVER_INIT_KEEP, {SOLVER_INIT_ZERO, SOLVER_INIT_KEEP});
  Tbasic_2D_svm::reserve(control, parallel);
}

void Tleast_squares_svm::prepare_fold() {
  Tbasic_2D_svm::prepare_fold();
  // An empty fold has no mean to centre on.
  if (training_set_size == 0) return;
  // Rounding must not take the mean of equal labels away from them.
  centre_labels(std::clamp(mean_of(training_label_ALGD), min_label, max_label));
}

void Tleast_squares_svm::initialize_solver(unsigned init_method, Tsvm_train_val_info& info) {
  const Tstopwatch watch(info.init_time, is_first_thread());
  start_without_box(init_method, "LS-SVM", info);
  if (is_first_thread()) finish_start(Tleast_squares_dual(C, clipping()), init_method);
}

void Tleast_squares_svm::core_solver(Tsvm_train_val_info& info) { iterate(Tleast_squares_dual(C, clipping()), info); }

}  // namespace nimbar
