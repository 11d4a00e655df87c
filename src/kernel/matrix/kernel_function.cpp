#include "kernel/matrix/kernel_function.h"

#include <algorithm>
#include <cfloat>

#include "foundation/padded_array.h"
#include "kernel/settings/kernel_control.h"

namespace nimbar {

Tkernel_function::Tkernel_function(unsigned kernel_type, double gamma) : takes_root(kernel_type == POISSON) {
  if (kernel_type != GAUSS_RBF && kernel_type != POISSON) return;
  // Neither 0 nor infinite, whatever gamma is: a distance can be the other, and the product would be NaN.
  gamma_factor = std::clamp(-1.0 / (takes_root ? gamma : gamma * gamma), -DBL_MAX, -DBL_MIN);
}

double Tkernel_function::operator()(double pre_kernel_value) const {
  double block[block_length] = {pre_kernel_value};
  apply(block, block_length, block);
  return block[0];
}

}  // namespace nimbar
