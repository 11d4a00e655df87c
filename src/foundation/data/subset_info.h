#pragma once

#include <vector>

namespace nimbar {

// Positions of samples in a data set: a subset, a multiset, a permutation, the centres of a cover.
using Tsubset_info = std::vector<unsigned>;

}  // namespace nimbar
