#pragma once

#include <algorithm>

#include "solvers/pair_optimizer.h"

namespace nimbar {

// The pair step of a dual without a penalty, whose coefficients lie in the box  lower <= alpha[i] <= upper[i].
struct Tbox_dual {
  double lower;
  const double* upper;
  const double* labels;

  static double penalty(double) { return 0.0; }
  bool is_free(unsigned i, double value) const { return lower < value && value < upper[i]; }

  // With the kernel entry t. If the unconstrained optimum is outside the box, the best point lies on an edge whose
  // bound it violates.
  Tpair_step pair_step(Tcoordinate x, Tcoordinate y, double t) const {
    if (x.index == y.index) return step_to(x, y, t, x.coefficient, clamped(y, y.coefficient + y.gradient));
    if (t == 1.0) return step_of_twins(x, y);
    if (t == -1.0) return best_of_two_edges(x, y, t, upper[x.index], upper[y.index]);

    // As a change, so that the rounding errors of a nearly singular pair vanish with the gradient.
    const double q = 1.0 / (1.0 - t * t);
    const double free_x = x.coefficient + (x.gradient - t * y.gradient) * q;
    const double free_y = y.coefficient + (y.gradient - t * x.gradient) * q;
    const double bound_x = clamped(x, free_x), bound_y = clamped(y, free_y);

    if (bound_x == free_x)
      return bound_y == free_y ? step_to(x, y, t, free_x, free_y) : with_second_at(x, y, t, bound_y);
    return bound_y == free_y ? with_first_at(x, y, t, bound_x) : best_of_two_edges(x, y, t, bound_x, bound_y);
  }

 private:
  double clamped(Tcoordinate x, double value) const { return std::min(std::max(value, lower), upper[x.index]); }

  static Tpair_step step_to(Tcoordinate x, Tcoordinate y, double t, double new_x, double new_y) {
    const double dx = new_x - x.coefficient, dy = new_y - y.coefficient;
    return {new_x, new_y, dx * (x.gradient - 0.5 * dx) + dy * ((y.gradient - 0.5 * dy) - t * dx)};
  }

  Tpair_step with_first_at(Tcoordinate x, Tcoordinate y, double t, double bound) const {
    return step_to(x, y, t, bound, clamped(y, y.coefficient + (y.gradient - t * (bound - x.coefficient))));
  }

  Tpair_step with_second_at(Tcoordinate x, Tcoordinate y, double t, double bound) const {
    return step_to(x, y, t, clamped(x, x.coefficient + (x.gradient - t * (bound - y.coefficient))), bound);
  }

  Tpair_step best_of_two_edges(Tcoordinate x, Tcoordinate y, double t, double bound_x, double bound_y) const {
    const Tpair_step first_on_bound = with_first_at(x, y, t, bound_x),
                     second_on_bound = with_second_at(x, y, t, bound_y);
    return first_on_bound.gain > second_on_bound.gain ? first_on_bound : second_on_bound;
  }

  // Two samples that the kernel cannot tell apart share the work, unless their labels pull them to opposite bounds.
  Tpair_step step_of_twins(Tcoordinate x, Tcoordinate y) const {
    if (labels[x.index] > labels[y.index]) return best_of_two_edges(x, y, 1.0, upper[x.index], lower);
    if (labels[x.index] < labels[y.index]) return best_of_two_edges(x, y, 1.0, lower, upper[y.index]);

    // The gain in a form that is 0, and not a rounding error, where the two only even out what they have.
    const double share = clamped(x, 0.5 * (x.coefficient + x.gradient + y.coefficient));
    const double dy = share - y.coefficient, change = (share - x.coefficient) + dy;
    return {share, share, change * (x.gradient - 0.5 * change) + dy * (y.gradient - x.gradient)};
  }
};

}  // namespace nimbar
