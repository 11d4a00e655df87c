#pragma once

#include <cstddef>

#include "foundation/simd/vector_loops.h"

namespace nimbar {

// Turns pre-kernel values d, which are squared distances unless the kernel is hierarchical, into kernel values:
// exp(-d / gamma^2) for GAUSS_RBF, exp(-sqrt(d) / gamma) for POISSON, and 1 for any other type.
class Tkernel_function {
 public:
  Tkernel_function() = default;
  Tkernel_function(unsigned kernel_type, double gamma);

  // The length is a multiple of 8. `values` may be `pre_kernel_values`.
  void apply(const double* pre_kernel_values, std::size_t length, double* values, Tlabel_factors labels = {}) const {
    vector_loops().kernel_row({gamma_factor, takes_root}, pre_kernel_values, labels, length, values);
  }
  // The same bits, for one value.
  double operator()(double pre_kernel_value) const;

 private:
  double gamma_factor = 0.0;
  bool takes_root = false;
};

}  // namespace nimbar
