#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace nimbar {

// Up to `length` values from `start` on; a negative length means all the rest.
std::span<const double> values_in_range(std::span<const double> values, std::size_t start, int length);

// The lower and the upper tau-quantile of such a range, which must not be empty. If every point between two
// neighbouring values is a quantile, the results are these two. If the quantile is a single value, each result is that
// value or a point between it and its neighbour: 1, 2, 3, 4, 5 with tau 0.1 give (1, 1.5). Tau 0 and 1 give the
// extremes exactly. NaNs are left out, and give NaN if there is nothing else.
std::pair<double, double> quantile(const std::vector<double>& values, double tau, unsigned start = 0, int length = -1);

// For k from 1 to the number of values, none of which may be NaN.
double kth_smallest(std::span<const double> values, unsigned k);

}  // namespace nimbar
