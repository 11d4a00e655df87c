/*
 * Checks solver settings against what options can give, and turns the clipping asked for into the
 * bound in effect once the largest label is known.
 */
#include "kernel/settings/solver_control.h"

#include "foundation/console.h"

namespace nimbar {

bool Tsolver_control::is_sound() const {
  const bool starts = (cold_start == SOLVER_INIT_DEFAULT || is_cold_start_method(cold_start)) &&
                      (warm_start == SOLVER_INIT_DEFAULT || is_warm_start_method(warm_start));
  return starts && is_stop_bound(stop_eps) && is_solver_type(solver_type) && is_solver_clipping(clipp_value) &&
         is_training_loss(loss_control.type) && !validation_kernel_control.uses_cache();
}

void Tsolver_control::set_clipping(double max_abs_label) {
  clipping = clipp_value == clip_at_largest_label ? max_abs_label : clipp_value;
  // With a largest label of 3, a `clipp_value` of -1 gives 3 and passes, 0 skips the test, and 2
  // ends in the error.
  if (clipping != no_clipping && max_abs_label > clipping)
    flush_exit(ERROR_DATA_MISMATCH, "Clipping %1.4f is too small for maximal label %1.4f.", clipping, max_abs_label);
}

}  // namespace nimbar
