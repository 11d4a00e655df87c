/*
 * Supplies the pair iteration with the dual of the asymmetric squared loss and sets up its labels.
 * A cold start fixes the level and centres the labels, and later starts reuse both. The dual is
 * built anew from the current C for the start and for the iteration, and only the latter clips.
 */
#include "solvers/expectile_svm.h"

#include "foundation/console.h"
#include "foundation/stopwatch.h"
#include "solvers/expectile.h"
#include "solvers/start_methods.h"

namespace nimbar {

namespace {

class Texpectile_dual {
 public:
  static constexpr Tsearch_habits habits{.pairs_runner_up_in_order = true, .rows = rows_per_candidate};

  // The curvature 0.5 / (C * w) makes the penalty alpha^2 / (4 C w). With C = 2 and tau = 0.75 the
  // positive side gets 1.5 and 1/3, the negative one 0.5 and 1.
  Texpectile_dual(double C, double tau, Tclipping slack_clipping)
      : positive{C * tau, 0.5 / (C * tau)},
        negative{C * (1.0 - tau), 0.5 / (C * (1.0 - tau))},
        clipping(slack_clipping) {}

  Tsweep_result sweep(const Tsweep& pass) const { return sweeps().expectile(pass, positive, negative, clipping); }
  double penalty(double alpha) const { return 0.5 * (alpha >= 0.0 ? positive : negative).curvature * alpha * alpha; }
  Tpair_step best_step(const Tcandidates& pairs) const {
    return pair_steps().expectile(pairs, positive.curvature, negative.curvature);
  }

 private:
  Tsquare_loss positive;
  Tsquare_loss negative;
  Tclipping clipping;
};

}  // namespace

void Texpectile_svm::reserve(Tsvm_solver_control& control, const Tparallel_control& parallel) {
  weight_display_mode = DISPLAY_WEIGHTS;
  control.training_kernel_control.include_labels = false;
  resolve_start_methods(control, "Expectile solver", SOLVER_INIT_KEEP, {SOLVER_INIT_ZERO, SOLVER_INIT_KEEP});
  Tbasic_2D_svm::reserve(control, parallel);
}

void Texpectile_svm::take_level(const Tsvm_train_val_info& info) {
  tau = level_of(info);
  // level_of admits both ends, but there one side would have weight 0 and an infinite curvature.
  if (tau == 0.0 || tau == 1.0)
    flush_exit(ERROR_DATA_MISMATCH, "Trying to train for the expectile of level %g; both weights must be positive.",
               tau);
  // For the labels 0 and 4 and tau = 0.75 the centre is 3, so at scale 1 the dual gets -3 and 1.
  centre_labels(expectile({training_label_ALGD.begin(), training_label_ALGD.end()}, tau));
}

void Texpectile_svm::initialize_solver(unsigned init_method, Tsvm_train_val_info& info) {
  const Tstopwatch watch(info.init_time, is_first_thread());
  // Must precede the start, which may copy the centred labels into the gradient.
  if (is_cold_start()) on_first_thread([&] { take_level(info); });
  start_without_box(init_method, "expectile", info);
  // A start is judged without clipping.
  if (is_first_thread()) finish_start(Texpectile_dual(C, tau, {}), init_method, Tnorm_etc_sign::negated);
}

void Texpectile_svm::core_solver(Tsvm_train_val_info& info) { iterate(Texpectile_dual(C, tau, clipping()), info); }

}  // namespace nimbar
