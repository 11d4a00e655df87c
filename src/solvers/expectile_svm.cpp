#include "solvers/expectile_svm.h"

#include "foundation/console.h"
#include "foundation/stopwatch.h"
#include "solvers/expectile.h"
#include "solvers/start_methods.h"

namespace nimbar {

namespace {

class Texpectile_dual {
 public:
  static constexpr Tsearch_habits habits{.pairs_runner_up_in_order = true, .asks_rows_per_candidate = true};

  Texpectile_dual(double C, double tau, Tclipping slack_clipping)
      : positive{C * tau, 0.5 / (C * tau)},
        negative{C * (1.0 - tau), 0.5 / (C * (1.0 - tau))},
        clipping(slack_clipping) {}

  Tsweep_result sweep(const Tsweep& pass) const { return sweeps().expectile(pass, positive, negative, clipping); }
  double penalty(double alpha) const { return 0.5 * curvature_at(alpha) * alpha * alpha; }

  // Once the signs of the two new coefficients are known, this is a least-squares step with a curvature for each.
  Tpair_step pair_step(Tcoordinate x, Tcoordinate y, double t) const {
    if (x.index == y.index) return no_step(x, y);

    // The residuals without the pair's own contribution. The sign of a new coefficient is that of its residual, less t
    // times what the other coefficient would be if it were alone.
    const double rx = x.gradient + x.coefficient + t * y.coefficient;
    const double ry = y.gradient + y.coefficient + t * x.coefficient;
    const double cx = curvature_at((1.0 + curvature_at(ry)) * rx - t * ry);
    const double cy = curvature_at((1.0 + curvature_at(rx)) * ry - t * rx);

    const double gx = x.gradient - cx * x.coefficient, gy = y.gradient - cy * y.coefficient;
    const double inverse = 1.0 / ((1.0 - t * t) + (cx + cy + cx * cy));
    const double dx = inverse * ((1.0 + cy) * gx - t * gy), dy = inverse * ((1.0 + cx) * gy - t * gx);
    const double gain = dx * (gx - 0.5 * (1.0 + cx) * dx) + dy * ((gy - t * dx) - 0.5 * (1.0 + cy) * dy);
    return {x.coefficient + dx, y.coefficient + dy, gain + gain_of_crossing(x, cx) + gain_of_crossing(y, cy)};
  }

 private:
  double curvature_at(double alpha) const { return alpha >= 0.0 ? positive.curvature : negative.curvature; }

  // The step takes the old coefficient to be penalised with the new curvature, which it is not if its sign changes.
  double gain_of_crossing(Tcoordinate x, double new_curvature) const {
    return 0.5 * (curvature_at(x.coefficient) - new_curvature) * x.coefficient * x.coefficient;
  }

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
  if (tau == 0.0 || tau == 1.0)
    flush_exit(ERROR_DATA_MISMATCH, "Trying to train for the expectile of level %g; both weights must be positive.",
               tau);
  centre_labels(expectile({training_label_ALGD.begin(), training_label_ALGD.end()}, tau));
}

void Texpectile_svm::initialize_solver(unsigned init_method, Tsvm_train_val_info& info) {
  const Tstopwatch watch(info.init_time, is_first_thread());
  if (is_cold_start()) on_first_thread([&] { take_level(info); });
  start_without_box(init_method, info);
  if (is_first_thread()) finish_start(Texpectile_dual(C, tau, {}), init_method);  // a start is judged without clipping
}

void Texpectile_svm::core_solver(Tsvm_train_val_info& info) { iterate(Texpectile_dual(C, tau, clipping()), info); }

}  // namespace nimbar
