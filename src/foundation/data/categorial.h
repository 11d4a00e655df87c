#pragma once

#include <algorithm>
#include <climits>
#include <span>
#include <vector>

namespace nimbar {

// Whether an int holds the value exactly.
inline bool is_integral(double value) {
  return value >= INT_MIN && value <= INT_MAX && value == static_cast<int>(value);
}

// The distinct values in increasing order if all are integral, and nothing otherwise. Unless `length` is negative, only
// the first `start + length` values count.
inline std::vector<int> is_categorial(const std::vector<double>& values, unsigned start = 0, int length = -1) {
  std::span<const double> examined = values;
  if (length >= 0) examined = examined.first(std::min(values.size(), std::size_t{start} + length));
  if (!std::ranges::all_of(examined, is_integral)) return {};

  std::vector<int> all(examined.begin(), examined.end());
  std::ranges::sort(all);
  return {all.begin(), std::unique(all.begin(), all.end())};
}

}  // namespace nimbar
