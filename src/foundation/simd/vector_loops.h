#pragma once

#include <cstddef>

#include "foundation/simd/instruction_set.h"

namespace nimbar {

// The kernel value exp(factor * d), or exp(factor * sqrt(d)), of a squared distance d. The exponential is within 2 ulp,
// exactly 1 at 0, 0 where it would be subnormal, and NaN for NaN.
struct Texponent {
  double factor;
  bool takes_root;
};

// Labels folded into a kernel row: entry k is multiplied by row * columns[k]. With null columns there are none.
struct Tlabel_factors {
  double row;
  const double* columns;
};

struct Tscaled_row {
  const double* values;
  double factor;
};

// The loops over long arrays. Every `length` is a multiple of 8. Within one form, an entry of a result has the same
// bits wherever it stands in its array and however the array is cut into pieces.
struct Tvector_loops {
  double (*squared_distance)(const double* x, const double* y, unsigned dim);
  // From x to `length` samples that are laid out as in Tsample_blocks.
  void (*squared_distances)(const double* x, unsigned dim, const double* blocks, std::size_t length, double* distances);

  // `values` may be `distances`.
  void (*kernel_row)(Texponent exponent, const double* distances, Tlabel_factors labels, std::size_t length,
                     double* values);

  // Copies a tile of a matrix, whose sides are multiples of 8, to its mirror image.
  void (*transpose)(const double* source, unsigned rows, unsigned columns, std::size_t stride, double* target);

  double (*dot)(const double* x, const double* y, std::size_t length);
  // target += factor * values, for one of the rows after the other.
  void (*add_scaled)(const Tscaled_row* rows, std::size_t count, std::size_t length, double* target);
};

inline const Tvector_loops& vector_loops() { return best_loops<Tvector_loops>(); }

}  // namespace nimbar
