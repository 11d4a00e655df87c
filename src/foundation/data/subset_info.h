#pragma once

#include <numeric>
#include <vector>

namespace nimbar {

// Positions of samples in a data set: a subset, a multiset, a permutation, the centres of a cover.
using Tsubset_info = std::vector<unsigned>;

// start, start + 1, ..., stop - 1.
inline Tsubset_info positions_between(unsigned start, unsigned stop) {
  Tsubset_info positions(stop - start);
  std::iota(positions.begin(), positions.end(), start);
  return positions;
}

}  // namespace nimbar
