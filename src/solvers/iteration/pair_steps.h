#pragma once

#include "foundation/simd/instruction_set.h"

namespace nimbar {

// Two different samples and their kernel entry.
struct Tcandidate {
  unsigned first;
  unsigned second;
  double entry;
};

struct Tcandidates {
  static constexpr unsigned capacity = 16;

  const double* coefficients;
  const double* gradient;
  unsigned count = 0;
  Tcandidate pairs[capacity] = {};
};

// New values for two coefficients, and the rise of the dual that they bring.
struct Tpair_step {
  unsigned first;
  unsigned second;
  double first_value;
  double second_value;
  double gain;
};

// lower <= alpha[i] <= upper[i]. The labels decide between two samples that the kernel cannot tell apart.
struct Tbox {
  double lower;
  const double* upper;
  const double* labels;
};

// Each maximises the dual over the two coefficients of every candidate, one candidate per lane, and returns the first
// of the steps that gain most. There must be a candidate.
struct Tpair_steps {
  Tpair_step (*in_box)(const Tcandidates& candidates, const Tbox& box);
  // With the penalty curvature * alpha^2 / 2, whose curvature may depend on the sign of alpha.
  Tpair_step (*least_squares)(const Tcandidates& candidates, double curvature);
  Tpair_step (*expectile)(const Tcandidates& candidates, double positive_curvature, double negative_curvature);
};

inline const Tpair_steps& pair_steps() { return best_loops<Tpair_steps>(); }

}  // namespace nimbar
