#include "solvers/least_squares_svm.h"

#include <numeric>

#include "foundation/stopwatch.h"
#include "solvers/start_methods.h"

namespace nimbar {

namespace {

class Tleast_squares_dual {
 public:
  static constexpr Tsearch_habits habits{};

  Tleast_squares_dual(double C, Tclipping slack_clipping) : loss{C, 0.5 / C}, clipping(slack_clipping) {}

  Tsweep_result sweep(const Tsweep& pass) const { return sweeps().least_squares(pass, loss, clipping); }
  double penalty(double alpha) const { return 0.5 * loss.curvature * alpha * alpha; }

  // Solves the two equations of the pair, whose matrix has `diagonal` on and t off its diagonal.
  Tpair_step pair_step(Tcoordinate x, Tcoordinate y, double t) const {
    if (x.index == y.index) return no_step(x, y);
    const double gx = x.gradient - loss.curvature * x.coefficient, gy = y.gradient - loss.curvature * y.coefficient;
    const double inverse = 1.0 / ((1.0 - t + loss.curvature) * (1.0 + t + loss.curvature));
    const double dx = inverse * (diagonal * gx - t * gy), dy = inverse * (diagonal * gy - t * gx);
    return {x.coefficient + dx, y.coefficient + dy,
            dx * (gx - 0.5 * diagonal * dx) + dy * ((gy - t * dx) - 0.5 * diagonal * dy)};
  }

 private:
  Tsquare_loss loss;
  Tclipping clipping;
  double diagonal = 1.0 + loss.curvature;
};

}  // namespace

void Tleast_squares_svm::reserve(Tsvm_solver_control& control, const Tparallel_control& parallel) {
  control.training_kernel_control.include_labels = false;
  resolve_start_methods(control, "Least squares solver", SOLVER_INIT_KEEP, {SOLVER_INIT_ZERO, SOLVER_INIT_KEEP});
  Tbasic_2D_svm::reserve(control, parallel);
}

void Tleast_squares_svm::prepare_fold() {
  Tbasic_2D_svm::prepare_fold();
  if (training_set_size == 0) return;
  // Rounding must not take the mean of equal labels away from them.
  const double sum = std::accumulate(training_label_ALGD.begin(), training_label_ALGD.end(), 0.0);
  centre_labels(std::clamp(sum / training_set_size, min_label, max_label));
}

void Tleast_squares_svm::initialize_solver(unsigned init_method, Tsvm_train_val_info& info) {
  const Tstopwatch watch(info.init_time, is_first_thread());
  start_without_box(init_method, info);
  if (is_first_thread()) finish_start(Tleast_squares_dual(C, clipping()), init_method);
}

void Tleast_squares_svm::core_solver(Tsvm_train_val_info& info) { iterate(Tleast_squares_dual(C, clipping()), info); }

}  // namespace nimbar
