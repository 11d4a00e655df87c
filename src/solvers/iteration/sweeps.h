#pragma once

#include "foundation/simd/instruction_set.h"

namespace nimbar {

// One pass over the samples [start, stop), both multiples of 8, after two coefficients have changed. It takes the two
// kernel rows off the gradient, sums up the slack, and finds the coefficient that gains most if it moves alone.
struct Tsweep {
  const double* first_row;
  double first_change;
  const double* second_row;
  double second_change;
  double* gradient;
  const double* coefficients;
  unsigned start;
  unsigned stop;
};

struct Tsweep_result {
  double slack;
  double gain;      // never negative
  unsigned winner;  // the lowest index with that gain; `start` if there is nothing to gain
};

// For the slack, the predictions label - gradient are clamped to [low, high]. With null labels they are not.
struct Tclipping {
  const double* labels;
  double low;
  double high;
};

// The loss C * r^2 of a residual r costs the dual alpha^2 / (4 C), and `curvature` is 1 / (2 C).
struct Tsquare_loss {
  double C;
  double curvature;
};

struct Tsweeps {
  Tsweep_result (*hinge)(const Tsweep& sweep, const double* box);
  Tsweep_result (*quantile)(const Tsweep& sweep, double lower_bound, double upper_bound, const Tclipping& clipping);
  // Reports the square of the dual's derivative, to which the gain is proportional.
  Tsweep_result (*least_squares)(const Tsweep& sweep, Tsquare_loss loss, const Tclipping& clipping);
  Tsweep_result (*expectile)(const Tsweep& sweep, Tsquare_loss positive, Tsquare_loss negative,
                             const Tclipping& clipping);
};

inline const Tsweeps& sweeps() { return best_loops<Tsweeps>(); }

}  // namespace nimbar
