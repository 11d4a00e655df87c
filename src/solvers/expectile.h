#pragma once

#include <vector>

namespace nimbar {

// The e with  tau * sum(v - e over v > e) = (1 - tau) * sum(e - v over v < e)  for `count` values from `start` on; a
// negative count means all the rest. For tau = 1/2 it is the mean. An empty range is an error.
double expectile(const std::vector<double>& values, double tau, unsigned start = 0, int count = -1);

}  // namespace nimbar
