#pragma once

#include <span>
#include <utility>
#include <vector>

namespace nimbar {

// The lower and the upper tau-quantile of `length` values from `start` on; a negative length means all the rest.
// Where the quantiles fill the gap between two values, these are its ends. Where there is only one, each result is that
// value or a point in the gap next to it: 1 to 5 with tau 0.1 give (1, 1.5). Tau 0 and 1 give the extremes exactly.
// NaNs are left out, and give NaN if there is nothing else. An empty range is an error.
std::pair<double, double> quantile(const std::vector<double>& values, double tau, unsigned start = 0, int length = -1);

// For k from 1 to the number of values, none of which may be NaN.
double kth_smallest(std::span<const double> values, unsigned k);

}  // namespace nimbar
