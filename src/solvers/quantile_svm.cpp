/*
 * Solves the pinball loss dual over a box that is the same for every sample. The bounds follow
 * from tau and C in set_bounds, and both the start and the solve then hand the iteration a dual
 * made of that box and the clipping.
 */
#include "solvers/quantile_svm.h"

#include <algorithm>
#include <numeric>

#include "foundation/console.h"
#include "foundation/data/quantile.h"
#include "foundation/stopwatch.h"
#include "solvers/start_methods.h"

namespace nimbar {

struct Tquantile_svm::Tdual : Tbox_dual {
  static constexpr Tsearch_habits habits{};

  // The first upper bound can stand for all, because set_bounds fills the box with one value.
  Tsweep_result sweep(const Tsweep& pass) const { return sweeps().quantile(pass, box.lower, box.upper[0], clipping); }

  Tclipping clipping;
};

Tquantile_svm::Tdual Tquantile_svm::dual() const { return {box_dual(), clipping()}; }

void Tquantile_svm::reserve(Tsvm_solver_control& control, const Tparallel_control& parallel) {
  weight_display_mode = DISPLAY_WEIGHTS;
  control.training_kernel_control.include_labels = false;
  resolve_start_methods(control, "Quantile solver", SOLVER_INIT_EXPAND,
                        {SOLVER_INIT_ZERO, SOLVER_INIT_KEEP, SOLVER_INIT_SCALE, SOLVER_INIT_EXPAND,
                         SOLVER_INIT_SCALE_INVERSE, SOLVER_INIT_SHRINK});
  Tbox_svm::reserve(control, parallel);
}

void Tquantile_svm::set_bounds(const Tsvm_train_val_info& info) {
  // Level and offset are fixed at a cold start; a warm start keeps both and only fits the box to
  // the new C.
  if (is_cold_start()) {
    tau = level_of(info);
    const auto [low, high] = quantile({training_label_ALGD.begin(), training_label_ALGD.end()}, tau);
    centre_labels(std::midpoint(low, high));
  }
  // With tau = 0.25 and C = 4 the coefficients range over [-3, 1].
  lower_bound = -((1.0 - tau) * C);
  std::ranges::fill(box_ALGD, tau * C);
}

void Tquantile_svm::initialize_solver(unsigned init_method, Tsvm_train_val_info& info) {
  if (init_method == SOLVER_INIT_FULL || init_method > SOLVER_INIT_SHRINK)
    exit_on_unknown_start_method(init_method, "quantile");

  const Tstopwatch watch(info.init_time, is_first_thread());
  start_in_box(init_method, info);
  if (is_first_thread()) finish_start(dual(), init_method);
}

void Tquantile_svm::core_solver(Tsvm_train_val_info& info) { iterate(dual(), info); }

}  // namespace nimbar
